# check_changelog.cmake fed a small header and changelog of each kind it
# must refuse, and one it must take: each case names what the check must
# say, or "passes".
# Run as: cmake -DWORK_DIR=... -P check_changelog_faults.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(sound_sections "## Unreleased\n\n## 1.2.0 — 2026-12-26\n\n## 1.1.0 — 2026-12-25\n")
# case|header version string|its MAJOR.MINOR.PATCH macros|sections|what the check says
set(cases
  "sound|1.2.0|1.2.0|${sound_sections}|passes"
  "a version in two sections|1.2.0|1.2.0|## 1.2.0 — 2026-12-26\n\n## 1.2.0 — 2026-12-25\n|version 1.2.0 has two sections"
  "an older version twice|1.2.0|1.2.0|## 1.2.0 — 2026-12-26\n\n## 1.1.0 — 2026-12-25\n\n## 1.1.0 — 2026-12-24\n|version 1.1.0 has two sections"
  "the macros disagree|1.2.0|1.2.1|${sound_sections}|the version macros say 1.2.1"
  "the top section is another version|1.3.0|1.3.0|${sound_sections}|the changelog's top section 1.2.0"
  "Unreleased below a release|1.2.0|1.2.0|## 1.2.0 — 2026-12-26\n\n## Unreleased\n|a section heading not of the form")
set(failed 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 version)
  list(GET fields 2 macros)
  list(GET fields 3 sections)
  list(GET fields 4 expected)
  string(REPLACE "." ";" numbers "${macros}")
  list(GET numbers 0 major)
  list(GET numbers 1 minor)
  list(GET numbers 2 patch)
  file(WRITE "${WORK_DIR}/header.h"
       "#define ZELQ_PLATFORM_VERSION_MAJOR ${major}\n#define ZELQ_PLATFORM_VERSION_MINOR ${minor}\n"
       "#define ZELQ_PLATFORM_VERSION_PATCH ${patch}\n"
       "#define ZELQ_PLATFORM_VERSION_STRING \"${version}\"\n")
  file(WRITE "${WORK_DIR}/CHANGELOG.md" "# Changelog\n\n${sections}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DHEADER=${WORK_DIR}/header.h
                          -DCHANGELOG=${WORK_DIR}/CHANGELOG.md
                          -P ${CMAKE_CURRENT_LIST_DIR}/check_changelog.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[\n ]+" " " flat "${out}")
  string(REGEX REPLACE "[\n ]+" " " expected "${expected}")
  if(expected STREQUAL "passes")
    set(ok FALSE)
    if(status EQUAL 0)
      set(ok TRUE)
    endif()
  else()
    string(FIND "${flat}" "${expected}" at)
    set(ok FALSE)
    if(NOT status EQUAL 0 AND NOT at EQUAL -1)
      set(ok TRUE)
    endif()
  endif()
  if(ok)
    message(STATUS "changelog case ${name}: ${expected}, as it should")
  else()
    message(SEND_ERROR "changelog case ${name}: expected '${expected}', the check said (status ${status}):\n${out}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed} changelog cases went otherwise")
endif()
