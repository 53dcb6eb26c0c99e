# The fortify decision follows the last -O flag given: for each row, a
# library-only build of TREE with build type None and the row's C++ flags,
# then the hardening check with the row's expectation.
# Run as: cmake -DTREE=... -DWORK_DIR=... -DCXX=... -DNM=... -DREADELF=... -DOBJDUMP=...
#               -DCANARY_FUNCTIONS=... -DTIME64=0|1 -P run_fortify_rows.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
foreach(row "last_O0|-O2 -O0|0" "last_O2|-O0 -O2|1" "Os_then_O0_then_O1|-Os -O0 -O1|1")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 flags)
  list(GET row 2 fortified)
  set(build ${WORK_DIR}/${name})
  run("${name}: configure" ${CMAKE_COMMAND} -S ${TREE} -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
      -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=${flags}" -DZELQ_BUILD_TESTS=OFF
      -DZELQ_BUILD_EXAMPLES=OFF -DZELQ_WERROR=ON)
  run("${name}: build" ${CMAKE_COMMAND} --build ${build} --target zelq_platform)
  # Called directly: run() would split the list of canary functions.
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIBRARY=${build}/libzelq_platform.so -DNM=${NM}
                          -DREADELF=${READELF} -DOBJDUMP=${OBJDUMP} -DFORTIFIED=${fortified}
                          "-DCANARY_FUNCTIONS=${CANARY_FUNCTIONS}" -DTIME64=${TIME64}
                          -P ${CMAKE_CURRENT_LIST_DIR}/check_hardening.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} (${flags}): the hardening check failed:\n${out}")
  endif()
  message(STATUS "${name} (${flags}): ${out}")
endforeach()
