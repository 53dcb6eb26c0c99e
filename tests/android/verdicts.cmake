# What the Android check scripts share, included by those beside this file.

# zelq_android_ident_data(API RESULT): the descriptor bytes of a
# .note.android.ident for API as readelf -n prints them ("15 00 00 00").
function(zelq_android_ident_data api result)
  math(EXPR level "${api}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" level "${level}")
  if(level MATCHES "^.$")
    set(level "0${level}")
  endif()
  set(${result} "${level} 00 00 00" PARENT_SCOPE)
endfunction()

# zelq_fault_verdict(LABEL FAULT EXPECTED OUTPUT PREFIX UNCAUGHT): judges the
# output of a row script run on a fault's fixture, whose failing rows print
# "FAILED <PREFIX><row>" (PREFIX a regular expression). The sound fixture
# (FAULT "none") must fail no row; any other must fail the EXPECTED rows and
# no other. Prints "ok LABEL ..." or "FAILED LABEL ..." with the rows' own
# lines indented, so that only this line counts, and adds LABEL to the list
# UNCAUGHT when it is not as expected.
function(zelq_fault_verdict label fault expected output prefix uncaught)
  string(REGEX MATCHALL "(^|\n)FAILED ${prefix}[a-z0-9_-]+" failed "${output}")
  list(TRANSFORM failed REPLACE "^\n?FAILED ${prefix}" "")
  string(REGEX REPLACE "\n" "\n  " output "  ${output}")
  set(missed FALSE)
  if(fault STREQUAL "none" AND failed)
    message("FAILED ${label}: the sound fixture fails ${failed}:\n${output}")
    set(missed TRUE)
  elseif(fault STREQUAL "none")
    message("ok ${label}: the sound fixture passes every row")
  elseif(NOT failed STREQUAL expected)
    message("FAILED ${label}: expected ${expected} alone to fail, failed: '${failed}'\n${output}")
    set(missed TRUE)
  else()
    message("ok ${label}: caught by ${expected}")
  endif()
  if(missed)
    set(${uncaught} ${${uncaught}} "${label}" PARENT_SCOPE)
  endif()
endfunction()

# zelq_needed_problem(DYNAMIC ALLOWED RESULT): what is wrong with the NEEDED
# entries of `readelf -d` output DYNAMIC, or nothing: each of ALLOWED but
# the first may be NEEDed, the first must be, and nothing else may.
function(zelq_needed_problem dynamic allowed result)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
  list(TRANSFORM needed REPLACE ".*\\[(.+)\\]" "\\1")
  list(GET allowed 0 required)
  set(problem "")
  if(NOT required IN_LIST needed)
    set(problem "does not NEED ${required}")
  endif()
  foreach(library IN LISTS needed)
    if(NOT library IN_LIST allowed)
      string(APPEND problem " NEEDs ${library}, which is none of ${allowed}")
    endif()
  endforeach()
  string(STRIP "${problem}" problem)
  set(${result} "${problem}" PARENT_SCOPE)
endfunction()
