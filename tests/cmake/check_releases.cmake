# Every release in the changelog is found by the changelog's own recipe:
# the commit that added the section's heading. That commit's header must
# say the section's version and its changelog must have that section on
# top; the README's FetchContent pin must be the newest release's commit
# (in that commit itself, which cannot name itself, the one before). A top
# section not yet committed is the release being made, and needs only the
# header of the tree to agree. From each release to the next, and from the
# newest to the tree, no export may go and no ABI baseline under abi/ may
# change incompatibly (abidiff).
# Run as: cmake -DGIT=... -DTREE=... -DABIDIFF=... -P check_releases.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/abidiff_verdict.cmake)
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

# The text of FILE at COMMIT, or in the work tree for "tree"; empty where
# it does not exist.
function(text_at commit file result)
  set(text "")
  if(commit STREQUAL "tree")
    if(EXISTS ${TREE}/${file})
      file(READ ${TREE}/${file} text)
    endif()
  else()
    execute_process(COMMAND ${GIT} -C ${TREE} show ${commit}:${file} RESULT_VARIABLE status
                    OUTPUT_VARIABLE text ERROR_QUIET)
    if(NOT status EQUAL 0)
      set(text "")
    endif()
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Compares an older release (OLD_COMMIT) with a newer one (NEW_COMMIT, or
# "tree"): each ABI baseline the older one has must still be there, export
# every function it exported, and differ from it by no incompatible change.
function(compare_releases old_label old_commit new_label new_commit)
  git(ls-tree --name-only ${old_commit} abi/)
  string(REPLACE "\n" ";" old_files "${git_output}")
  set(work ${CMAKE_CURRENT_BINARY_DIR}/releases_abi)
  file(MAKE_DIRECTORY ${work})
  set(checked 0)
  foreach(baseline IN LISTS old_files)
    if(NOT baseline MATCHES "\\.abi$")
      continue()
    endif()
    text_at(${old_commit} ${baseline} old_text)
    text_at(${new_commit} ${baseline} new_text)
    if(new_text STREQUAL "")
      message(FATAL_ERROR "${new_label} has no ${baseline}, which ${old_label} had")
    endif()
    string(REGEX MATCHALL "elf-symbol name='zelq_[^']+'" old_names "${old_text}")
    string(REGEX MATCHALL "elf-symbol name='zelq_[^']+'" new_names "${new_text}")
    foreach(name IN LISTS old_names)
      if(NOT name IN_LIST new_names)
        message(FATAL_ERROR "${baseline}: ${new_label} no longer exports ${name}, which "
                            "${old_label} exported")
      endif()
    endforeach()
    file(WRITE ${work}/old.abi "${old_text}")
    file(WRITE ${work}/new.abi "${new_text}")
    zelq_abidiff_refusal(${ABIDIFF} ${work}/old.abi ${work}/new.abi refusal)
    if(refusal)
      message(FATAL_ERROR "${baseline} from ${old_label} to ${new_label}: ${refusal}")
    endif()
    list(LENGTH old_names count)
    math(EXPR checked "${checked} + 1")
  endforeach()
  if(checked EQUAL 0)
    message(FATAL_ERROR "${old_label} (${old_commit}) has no ABI baseline under abi/")
  endif()
  message(STATUS "${old_label} -> ${new_label}: ${checked} ABI baselines kept, each with its "
                 "${count} exports, no incompatible change")
endfunction()

file(STRINGS ${TREE}/CHANGELOG.md headings REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ — " ENCODING UTF-8)
if(NOT headings)
  message(FATAL_ERROR "${TREE}/CHANGELOG.md has no release section")
endif()
# The recipe, read from CHANGELOG.md as a reader would copy it: one git
# command whose output's first line is the commit, X.Y.Z standing for the
# version.
file(STRINGS ${TREE}/CHANGELOG.md recipe REGEX "`git log [^`]*`" ENCODING UTF-8)
string(REGEX MATCH "`git (log [^`]*) \\| head -n 1`" ignored "${recipe}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "${TREE}/CHANGELOG.md gives no recipe `git log ... | head -n 1`: ${recipe}")
endif()
separate_arguments(recipe_arguments UNIX_COMMAND "${CMAKE_MATCH_1}")
set(newest "")
set(newer_commit "")
foreach(heading IN LISTS headings)
  string(REGEX MATCH "^## ([0-9.]+) — " ignored "${heading}")
  set(version ${CMAKE_MATCH_1})
  # The recipe, as CHANGELOG.md gives it.
  list(TRANSFORM recipe_arguments REPLACE "X\\.Y\\.Z" "${version}" OUTPUT_VARIABLE arguments)
  git(${arguments})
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
  elseif(newer_commit STREQUAL "")
    # The newest committed release, below the one being made.
    compare_releases(${version} ${commit} "the tree" tree)
  else()
    compare_releases(${version} ${commit} ${newer_version} ${newer_commit})
    if(newer_commit STREQUAL newest AND NOT DEFINED previous_of_newest)
      set(previous_of_newest ${commit})
      set(previous_of_newest_version ${version})
    endif()
  endif()
  set(newer_version ${version})
  set(newer_commit ${commit})
  message(STATUS "${version}: ${commit}")
endforeach()
if(NOT newest STREQUAL "uncommitted")
  compare_releases(${newest_version} ${newest} "the tree" tree)
endif()

if(NOT newest STREQUAL "uncommitted")
  # The commit that adds a release cannot name itself: there, the pin is
  # still the release before.
  git(rev-parse HEAD)
  set(pinned_commit ${newest})
  set(pinned_version ${newest_version})
  if(git_output STREQUAL newest AND DEFINED previous_of_newest)
    set(pinned_commit ${previous_of_newest})
    set(pinned_version ${previous_of_newest_version})
  endif()
  file(STRINGS ${TREE}/README.md pin REGEX "GIT_TAG [0-9a-f]+\\)")
  string(REGEX MATCH "GIT_TAG ([0-9a-f]+)\\)[ ]*# ([0-9.]+)" ignored "${pin}")
  set(newest ${pinned_commit})
  set(newest_version ${pinned_version})
  if(NOT CMAKE_MATCH_1 STREQUAL newest OR NOT CMAKE_MATCH_2 STREQUAL newest_version)
    message(FATAL_ERROR "README.md pins ${CMAKE_MATCH_1} as ${CMAKE_MATCH_2}; the newest release "
                        "${newest_version} is ${newest}")
  endif()
endif()
