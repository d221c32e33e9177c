# A .deb of the program: `cpack -G DEB` in the build directory. Every CPACK_
# setting must stand before include(CPack), which writes them out.
set(CPACK_PACKAGE_NAME "trelo")
set(CPACK_PACKAGE_VENDOR "TRELO project")
set(CPACK_PACKAGE_CONTACT "TRELO project <trelo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KNX group address converter")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in German (the fields' context menu, the buttons of the boxes).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The window is laid out for Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
include(CPack)
