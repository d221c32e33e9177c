# Reads CHANGELOG.md, the one record of what each release changed, and makes
# from it what other files say about releases:
#   TRELO_RELEASE_DATE        the date of the newest release (YYYY-MM-DD)
#   TRELO_RELEASE_EPOCH       its midnight UTC in seconds since 1970, the date
#                             that the manual pages carry
#   TRELO_METAINFO_RELEASES   the <release> elements of the AppStream metainfo
#   trelo_write_debian_changelog(<file> <maintainer>)
#                             Debian's changelog format, newest release first
#
# A release is a "## VERSION — YYYY-MM-DD" heading, a one-line summary and a
# list of "- " items whose lines go on indented by two blanks. The newest
# release must be the project's version: a release without its entry in the
# changelog stops the configure.
set(_changelog_file ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog_file})
file(READ ${_changelog_file} _changelog_text)
# CMake lists are separated by ";"; the text keeps its own as a mark.
string(ASCII 1 _semicolon_mark)
string(ASCII 2 _line_mark)
string(REPLACE ";" "${_semicolon_mark}" _changelog_text "${_changelog_text}")
string(REPLACE "\n" ";" _changelog_lines "${_changelog_text}")

# Each release as variables _release_<n>_{version,date,summary,items}, its
# items as a list whose entries are the item's lines joined by a mark, so that
# each output can join them its own way.
set(_release_count 0)
set(_in_item FALSE)
foreach(_line IN LISTS _changelog_lines)
    if(_line MATCHES "^## ([0-9][0-9.]*) — ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
        math(EXPR _release_count "${_release_count} + 1")
        set(_n ${_release_count})
        set(_release_${_n}_version ${CMAKE_MATCH_1})
        set(_release_${_n}_date ${CMAKE_MATCH_2})
        set(_release_${_n}_summary "")
        set(_release_${_n}_items "")
        set(_in_item FALSE)
    elseif(_release_count EQUAL 0)
        continue()
    elseif(_line MATCHES "^- (.*)$")
        list(APPEND _release_${_n}_items "${CMAKE_MATCH_1}")
        set(_in_item TRUE)
    elseif(_in_item AND _line MATCHES "^  +(.*)$")
        list(POP_BACK _release_${_n}_items _item)
        list(APPEND _release_${_n}_items "${_item}${_line_mark}${CMAKE_MATCH_1}")
    elseif(_line STREQUAL "")
        set(_in_item FALSE)
    elseif(_release_${_n}_summary STREQUAL "" AND NOT _in_item)
        set(_release_${_n}_summary "${_line}")
    else()
        message(FATAL_ERROR "${_changelog_file}: a line that is neither a release's summary nor part of a \"- \" item: ${_line}")
    endif()
endforeach()

if(_release_count EQUAL 0)
    message(FATAL_ERROR "${_changelog_file} has no release (\"## VERSION — YYYY-MM-DD\")")
endif()
if(NOT _release_1_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${_changelog_file}: the newest release is ${_release_1_version}, the project is ${PROJECT_VERSION}; add its entry")
endif()
foreach(_n RANGE 1 ${_release_count})
    if(_release_${_n}_summary STREQUAL "")
        message(FATAL_ERROR "${_changelog_file}: release ${_release_${_n}_version} has no summary line")
    endif()
endforeach()
set(TRELO_RELEASE_DATE ${_release_1_date})

# Days since 1970-01-01 of a date in the Gregorian calendar, after Howard
# Hinnant's days_from_civil (for years from 1970 on).
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${TRELO_RELEASE_DATE}")
math(EXPR _year "${CMAKE_MATCH_1}")
math(EXPR _month "${CMAKE_MATCH_2}")
math(EXPR _day "${CMAKE_MATCH_3}")
if(_month LESS_EQUAL 2)
    math(EXPR _year "${_year} - 1")
    math(EXPR _month "${_month} + 9")
else()
    math(EXPR _month "${_month} - 3")
endif()
math(EXPR _year_of_era "${_year} % 400")
math(EXPR _day_of_era "${_year_of_era} * 365 + ${_year_of_era} / 4 - ${_year_of_era} / 100 + (153 * ${_month} + 2) / 5 + ${_day} - 1")
math(EXPR TRELO_RELEASE_EPOCH "((${_year} / 400) * 146097 + ${_day_of_era} - 719468) * 86400")

function(_changelog_xml_escape text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "${_semicolon_mark}" ";" text "${text}")
    string(REPLACE "${_line_mark}" " " text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(TRELO_METAINFO_RELEASES "")
foreach(_n RANGE 1 ${_release_count})
    _changelog_xml_escape("${_release_${_n}_summary}" _summary)
    string(APPEND TRELO_METAINFO_RELEASES
        "    <release version=\"${_release_${_n}_version}\" date=\"${_release_${_n}_date}\">\n"
        "      <description>\n"
        "        <p>${_summary}</p>\n")
    if(_release_${_n}_items)
        string(APPEND TRELO_METAINFO_RELEASES "        <ul>\n")
        foreach(_item IN LISTS _release_${_n}_items)
            _changelog_xml_escape("${_item}" _item)
            string(APPEND TRELO_METAINFO_RELEASES "          <li>${_item}</li>\n")
        endforeach()
        string(APPEND TRELO_METAINFO_RELEASES "        </ul>\n")
    endif()
    string(APPEND TRELO_METAINFO_RELEASES "      </description>\n    </release>\n")
endforeach()
string(STRIP "${TRELO_METAINFO_RELEASES}" TRELO_METAINFO_RELEASES)

# "Mon, 14 Dec 2026 00:00:00 +0000" for YYYY-MM-DD: Debian's changelog dates
# are RFC 5322 dates, whose weekday Sakamoto's method gives.
function(_changelog_rfc5322_date iso out)
    string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "${CMAKE_MATCH_2}")
    math(EXPR day "${CMAKE_MATCH_3}")
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    if(month LESS 3)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
    if(month LESS 3)
        math(EXPR year "${year} + 1")
    endif()
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday_name)
    list(GET months ${index} month_name)
    if(day LESS 10)
        set(day "0${day}")
    endif()
    set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Writes the whole history in Debian's changelog format: the summary is the
# first item, the lines of each item wrapped as CHANGELOG.md wraps them.
function(trelo_write_debian_changelog file maintainer)
    set(text "")
    foreach(n RANGE 1 ${_release_count})
        _changelog_rfc5322_date(${_release_${n}_date} date)
        string(APPEND text "trelo (${_release_${n}_version}) unstable; urgency=medium\n\n"
                           "  * ${_release_${n}_summary}\n")
        foreach(item IN LISTS _release_${n}_items)
            string(REPLACE "${_line_mark}" "\n    " item "${item}")
            string(APPEND text "  * ${item}\n")
        endforeach()
        string(APPEND text "\n -- ${maintainer}  ${date}\n")
        if(n LESS _release_count)
            string(APPEND text "\n")
        endif()
    endforeach()
    string(REPLACE "${_semicolon_mark}" ";" text "${text}")
    # Written only when it changed, so that what is made from it is not remade.
    file(WRITE ${file}.new "${text}")
    configure_file(${file}.new ${file} COPYONLY)
    file(REMOVE ${file}.new)
endfunction()
