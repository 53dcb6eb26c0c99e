# The header's version must be the top section of the changelog, and no
# version may have two sections (a release that forgot to move the macros
# leaves two).
# Run as: cmake -DHEADER=... -DCHANGELOG=... -P check_changelog.cmake
cmake_minimum_required(VERSION 3.22)
file(STRINGS ${HEADER} header_version REGEX "^#define ZELQ_PLATFORM_VERSION_STRING ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" header_version "${header_version}")
foreach(part MAJOR MINOR PATCH)
  file(STRINGS ${HEADER} number REGEX "^#define ZELQ_PLATFORM_VERSION_${part} ")
  string(REGEX REPLACE ".* ([0-9]+)$" "\\1" number "${number}")
  list(APPEND parts ${number})
endforeach()
list(JOIN parts "." numbers)
if(NOT numbers STREQUAL header_version)
  message(FATAL_ERROR "${HEADER}: the version macros say ${numbers}, the string ${header_version}")
endif()

file(STRINGS ${CHANGELOG} sections REGEX "^## " ENCODING UTF-8)
set(versions "")
foreach(section IN LISTS sections)
  if(NOT section MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) — [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "${CHANGELOG}: a section heading not of the form "
                        "\"## X.Y.Z — YYYY-MM-DD\": ${section}")
  endif()
  if(CMAKE_MATCH_1 IN_LIST versions)
    message(FATAL_ERROR "${CHANGELOG}: version ${CMAKE_MATCH_1} has two sections")
  endif()
  list(APPEND versions ${CMAKE_MATCH_1})
endforeach()
list(GET versions 0 top)
if(NOT top STREQUAL header_version)
  message(FATAL_ERROR "the header says ${header_version}, the changelog's top section ${top}")
endif()
message(STATUS "version ${header_version}: the header and the changelog's top section agree")
