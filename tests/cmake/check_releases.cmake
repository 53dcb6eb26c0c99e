# Every release in the changelog is found by the changelog's own recipe:
# the commit that added the section's heading. That commit's header must
# say the section's version and its changelog must have that section on
# top; the README's FetchContent pin must be the newest release's commit.
# A top section not yet committed is the release being made, and needs
# only the header of the tree to agree.
# Run as: cmake -DGIT=... -DTREE=... -P check_releases.cmake
cmake_minimum_required(VERSION 3.22)
function(git)
  execute_process(COMMAND ${GIT} -C ${TREE} ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "git ${command} failed: ${err}")
  endif()
  set(git_output "${out}" PARENT_SCOPE)
endfunction()

git(rev-parse --is-shallow-repository)
if(git_output STREQUAL "true")
  message(FATAL_ERROR "${TREE} is a shallow clone; the releases need the whole history "
                      "(git fetch --unshallow)")
endif()

# The header's version string in TEXT.
function(header_version text result)
  string(REGEX MATCH "#define ZELQ_PLATFORM_VERSION_STRING \"([^\"]*)\"" ignored "${text}")
  set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

file(STRINGS ${TREE}/CHANGELOG.md headings REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ — " ENCODING UTF-8)
if(NOT headings)
  message(FATAL_ERROR "${TREE}/CHANGELOG.md has no release section")
endif()
set(newest "")
foreach(heading IN LISTS headings)
  string(REGEX MATCH "^## ([0-9.]+) — " ignored "${heading}")
  set(version ${CMAKE_MATCH_1})
  # The recipe, as CHANGELOG.md gives it.
  git(log --reverse --format=%H "-S## ${version} — " -- CHANGELOG.md)
  string(REGEX MATCH "^[0-9a-f]+" commit "${git_output}")
  if(NOT commit)
    if(newest STREQUAL "")
      file(READ ${TREE}/include/zelq_platform.h header)
      header_version("${header}" said)
      if(NOT said STREQUAL version)
        message(FATAL_ERROR "the top section ${version} is not committed, and the header says ${said}")
      endif()
      message(STATUS "${version}: not committed yet; the header agrees")
      set(newest uncommitted)
      continue()
    endif()
    message(FATAL_ERROR "no commit adds the heading of ${version}")
  endif()
  git(show ${commit}:include/zelq_platform.h)
  header_version("${git_output}" said)
  git(show ${commit}:CHANGELOG.md)
  string(REGEX MATCH "\n## ([0-9.]+) — " ignored "${git_output}")
  if(NOT said STREQUAL version OR NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "${version}: its commit ${commit} has the header's ${said} and the "
                        "changelog's top section ${CMAKE_MATCH_1}")
  endif()
  if(newest STREQUAL "")
    set(newest ${commit})
    set(newest_version ${version})
  endif()
  message(STATUS "${version}: ${commit}")
endforeach()

if(NOT newest STREQUAL "uncommitted")
  file(STRINGS ${TREE}/README.md pin REGEX "GIT_TAG [0-9a-f]+\\)")
  string(REGEX MATCH "GIT_TAG ([0-9a-f]+)\\)[ ]*# ([0-9.]+)" ignored "${pin}")
  if(NOT CMAKE_MATCH_1 STREQUAL newest OR NOT CMAKE_MATCH_2 STREQUAL newest_version)
    message(FATAL_ERROR "README.md pins ${CMAKE_MATCH_1} as ${CMAKE_MATCH_2}; the newest release "
                        "${newest_version} is ${newest}")
  endif()
endif()
