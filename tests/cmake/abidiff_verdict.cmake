# zelq_abidiff_refusal(ABIDIFF OLD NEW RESULT): abidiff's report where it
# refuses NEW against OLD, else nothing. Its status bits: 1 an error (a
# file it cannot read, say), 2 a usage fault, 4 a change, 8 an
# incompatible one; all but a compatible change refuse.
function(zelq_abidiff_refusal abidiff old new result)
  execute_process(COMMAND ${abidiff} ${old} ${new} RESULT_VARIABLE status OUTPUT_VARIABLE report
                  ERROR_VARIABLE report)
  set(${result} "" PARENT_SCOPE)
  if(NOT status MATCHES "^[0-9]+$")
    set(${result} "abidiff did not run (${status})\n${report}" PARENT_SCOPE)
    return()
  endif()
  math(EXPR broken "${status} & 11")
  if(NOT broken EQUAL 0)
    set(${result} "abidiff status ${status}\n${report}" PARENT_SCOPE)
  endif()
endfunction()

# Run as a script with CASES=ON: the verdict fed a baseline against itself
# (taken), against a file abidiff cannot read (refused) and run with
# abidiff misused (refused).
# cmake -DCASES=ON -DABIDIFF=... -DBASELINE=... -DWORK_DIR=... -P abidiff_verdict.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND CASES)
  file(MAKE_DIRECTORY "${WORK_DIR}")
  file(WRITE "${WORK_DIR}/unreadable.abi" "not an ABI description\n")
  set(failed 0)
  foreach(case "the same baseline|${ABIDIFF}|${BASELINE}|taken"
               "a file abidiff cannot read|${ABIDIFF}|${WORK_DIR}/unreadable.abi|refused"
               "abidiff misused|${ABIDIFF},--no-such-option|${BASELINE}|refused")
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 program)
    list(GET fields 2 new)
    list(GET fields 3 expected)
    string(REPLACE "," ";" program "${program}")
    zelq_abidiff_refusal("${program}" "${BASELINE}" "${new}" refusal)
    set(verdict taken)
    if(refusal)
      set(verdict refused)
    endif()
    if(verdict STREQUAL expected)
      message(STATUS "abidiff verdict, ${name}: ${verdict}, as it should")
    else()
      message(SEND_ERROR "abidiff verdict, ${name}: ${verdict}, expected ${expected}: ${refusal}")
      math(EXPR failed "${failed} + 1")
    endif()
  endforeach()
  if(failed)
    message(FATAL_ERROR "${failed} abidiff verdict cases went otherwise")
  endif()
endif()
