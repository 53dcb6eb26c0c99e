# The runtime log switch is read and written with relaxed ordering: on
# AArch64 a plain load and store. A sequentially consistent one (LDAR,
# STLR, or a barrier) costs the switched-off call, the common one, and on
# AArch64 it takes no more instructions, so the instruction guard cannot
# see it: the code of the three calls that touch the switch is read here.
# Run as: cmake -DOBJDUMP=... -DLIBRARY=... -P check_relaxed_switch.cmake
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY} OUTPUT_VARIABLE code
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not disassemble ${LIBRARY}")
endif()
foreach(function zelq_platform_log zelq_enable_runtime_log zelq_disable_runtime_log)
  string(REGEX MATCH "<${function}>:\n([^\n]+\n)*" body "${code}")
  if(NOT body)
    message(FATAL_ERROR "${function} is not in the library's code")
  endif()
  string(REGEX MATCH "\t(ldar|ldapr|stlr|dmb|dsb)[a-z]*\t[^\n]*" ordered "${body}")
  if(ordered)
    message(FATAL_ERROR "${function} orders its access to the switch (${ordered}); the "
                        "switch is relaxed:\n${body}")
  endif()
endforeach()
message(STATUS "${LIBRARY}: the switch is read and written with plain loads and stores")
