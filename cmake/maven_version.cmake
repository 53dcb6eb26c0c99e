# The version an AAR of this tree is labelled with in a Maven repository:
# the header's version where the tree is that release (CHANGELOG.md's newest
# section is that version's), else the next minor release's with -SNAPSHOT,
# as Maven names a build that no release is yet.
# Included, it defines zelq_maven_version(VERSION CHANGELOG RESULT); run as
# cmake -DVERSION=... -DCHANGELOG=... -P maven_version.cmake, it prints it.
function(zelq_maven_version version changelog result)
  file(STRINGS "${changelog}" headings REGEX "^## ")
  list(GET headings 0 newest)
  if(newest MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) " AND CMAKE_MATCH_1 STREQUAL version)
    set(${result} "${version}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "." ";" parts "${version}")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  math(EXPR minor "${minor} + 1")
  set(${result} "${major}.${minor}.0-SNAPSHOT" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED VERSION)
  zelq_maven_version("${VERSION}" "${CHANGELOG}" label)
  message("${label}")
endif()
