# A .deb of the program: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME "trelo")
set(CPACK_PACKAGE_VENDOR "TRELO project")
set(CPACK_PACKAGE_CONTACT "TRELO project <trelo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KNX group address converter")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
include(CPack)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
