# Checks that LIBRARY is hardened as a distribution builds it: full RELRO
# (GNU_RELRO and BIND_NOW), a stack that is not executable, a canary in
# each of CANARY_FUNCTIONS (each calls __stack_chk_fail), a fortified
# formatter imported when FORTIFIED, the 64-bit clock call imported when
# TIME64, no text relocations, and no RUNPATH or RPATH with an empty element
# (which makes the loader search the current directory).
# Run as: cmake -DLIBRARY=... -DNM=... -DREADELF=... -DOBJDUMP=... -DFORTIFIED=0|1
#         -DCANARY_FUNCTIONS=name;... -DTIME64=0|1 -P check_hardening.cmake
execute_process(COMMAND ${READELF} -lW ${LIBRARY} OUTPUT_VARIABLE segments)
execute_process(COMMAND ${READELF} -dW ${LIBRARY} OUTPUT_VARIABLE dynamic)
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE imports)
execute_process(COMMAND ${OBJDUMP} -d -C --no-show-raw-insn ${LIBRARY} OUTPUT_VARIABLE code
                RESULT_VARIABLE objdump_status)
if(NOT objdump_status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not disassemble ${LIBRARY}")
endif()

set(problems "")
if(NOT segments MATCHES "GNU_RELRO")
  string(APPEND problems "\n  no GNU_RELRO segment")
endif()
if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
  string(APPEND problems "\n  not bound at load (no BIND_NOW): RELRO is only partial")
endif()
if(NOT segments MATCHES "GNU_STACK[^\n]* RW +0x")
  string(APPEND problems "\n  the stack is executable, or no GNU_STACK header says otherwise")
endif()
# objdump prints each function as "ADDRESS <name(arguments)>:" and its
# instructions, up to a blank line; a cold part split off by the compiler
# is a function of its own ("name(...) [clone .cold]"), so every block
# whose name starts with the function's counts.
foreach(function IN LISTS CANARY_FUNCTIONS)
  string(REGEX MATCHALL "<([^>\n]*::)?${function}(\\([^>\n]*)?>:\n([^\n]+\n)*" bodies "${code}")
  if(NOT bodies)
    string(APPEND problems "\n  ${function} is not in the library's code")
  elseif(NOT bodies MATCHES "__stack_chk_fail")
    string(APPEND problems "\n  ${function} has no stack canary (no call to __stack_chk_fail)")
  endif()
endforeach()
if(FORTIFIED AND NOT imports MATCHES "__v[a-z]*printf_chk")
  string(APPEND problems "\n  not fortified (no __v*printf_chk imported)")
elseif(NOT FORTIFIED AND imports MATCHES "__v[a-z]*printf_chk")
  string(APPEND problems "\n  fortified, though the build does not optimise")
endif()
# 32-bit glibc with a 64-bit time_t (CMakeLists.txt says why) calls
# __clock_gettime64.
if(TIME64 AND NOT imports MATCHES "__clock_gettime64")
  string(APPEND problems "\n  reads the clock through the 32-bit clock_gettime (no _TIME_BITS=64)")
endif()
if(dynamic MATCHES "TEXTREL")
  string(APPEND problems "\n  text relocations")
endif()
string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
foreach(path IN LISTS paths)
  string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" value "${path}")
  if(value STREQUAL "" OR value MATCHES "(^:|::|:$)")
    string(APPEND problems "\n  a search path with an empty element: [${value}]")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${LIBRARY}:${problems}")
endif()
if(FORTIFIED)
  set(fortified "fortified")
else()
  set(fortified "not fortified, as the build does not optimise")
endif()
message(STATUS "${LIBRARY}: full RELRO, non-executable stack, canaries in "
               "${CANARY_FUNCTIONS}; ${fortified}")
