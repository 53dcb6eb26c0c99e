# The verdicts that the Android checks share (verdicts.cmake), each fed an
# input that it must refuse and one that it must accept. Prints "ok verdict
# ..." or "FAILED verdict ..." for each case.
# Run as: cmake -DWORK_DIR=... -P check_verdicts.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/verdicts.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failed 0)

# The fault verdict, run in a script of its own so that the lines it prints
# are read here, not counted as the stage's: case|fault|expected rows|the
# row script's failing rows|whether the fault counts as caught.
set(fault_cases
  "sound fixture passing every row|none||||caught"
  "sound fixture failing a row|none||hash||uncaught"
  "fault failing its own row alone|runpath|runpath|runpath||caught"
  "fault failing its row and another|runpath|runpath|runpath,hash||uncaught"
  "fault failing another row alone|runpath|runpath|hash||uncaught"
  "fault failing no row|runpath|runpath|||uncaught"
  "fault failing one of its two rows|needs_other|needed,imports_resolved|needed||uncaught")
foreach(case IN LISTS fault_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 fault)
  list(GET fields 2 expected)
  list(GET fields 3 failing)
  list(GET fields 5 verdict)
  string(REPLACE "," ";" expected "${expected}")
  string(REPLACE "," ";" failing "${failing}")
  set(output "ok x86 machine\n")
  foreach(row IN LISTS failing)
    string(APPEND output "FAILED x86 ${row}: made to fail\n")
  endforeach()
  file(WRITE "${WORK_DIR}/case.cmake"
       "include(\"${CMAKE_CURRENT_LIST_DIR}/verdicts.cmake\")\n"
       "set(uncaught \"\")\n"
       "zelq_fault_verdict(\"fault ${fault}\" \"${fault}\" \"${expected}\" \"${output}\" \"[^ ]+ \" uncaught)\n"
       "if(uncaught)\n  message(\"verdict: uncaught\")\nelse()\n  message(\"verdict: caught\")\nendif()\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK_DIR}/case.cmake" OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(out MATCHES "verdict: ${verdict}\n")
    message("ok verdict fault table: ${name}: ${verdict}")
  else()
    message("FAILED verdict fault table: ${name}: expected ${verdict}, got:\n  ${out}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()

# The NEEDED verdict of the AAR's client: case|NEEDED entries|problem expected
set(needed_cases
  "the library and the C library|libzelq_platform.so,libc.so,libm.so|no"
  "without the library|libc.so,libm.so|yes"
  "another library besides|libzelq_platform.so,libc.so,libother.so|yes")
foreach(case IN LISTS needed_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 entries)
  list(GET fields 2 expected)
  string(REPLACE "," ";" entries "${entries}")
  set(dynamic "\nDynamic section at offset 0x1000 contains 3 entries:\n")
  foreach(entry IN LISTS entries)
    string(APPEND dynamic " 0x0000000000000001 (NEEDED)             Shared library: [${entry}]\n")
  endforeach()
  zelq_needed_problem("${dynamic}" "libzelq_platform.so;libc.so;libm.so;libdl.so" problem)
  set(found no)
  if(problem)
    set(found yes)
  endif()
  if(found STREQUAL expected)
    message("ok verdict client NEEDED: ${name}: problem ${found}")
  else()
    message("FAILED verdict client NEEDED: ${name}: problem '${problem}', expected ${expected}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${failed} verdict cases failed")
endif()
