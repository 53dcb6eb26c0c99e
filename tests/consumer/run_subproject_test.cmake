# Builds the consumer in SOURCE_DIR/subproject, which adds this tree with
# add_subdirectory or FetchContent, installs it, and checks that only the
# consumer's program was installed and that none of our examples or tests
# was built.
# Run as: cmake -DTREE=... -DSOURCE_DIR=... -DWORK_DIR=... -DCC=... -DCXX=... -P ...
cmake_minimum_required(VERSION 3.22)
foreach(mode add_subdirectory FetchContent)
  set(build ${WORK_DIR}/${mode}/build)
  set(prefix ${WORK_DIR}/${mode}/prefix)
  file(REMOVE_RECURSE ${WORK_DIR}/${mode})
  foreach(step configure build install)
    if(step STREQUAL "configure")
      set(command ${CMAKE_COMMAND} -S ${SOURCE_DIR}/subproject -B ${build} -DZELQ_MODE=${mode}
                  -DZELQ_SOURCE_DIR=${TREE} -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX})
    elseif(step STREQUAL "build")
      set(command ${CMAKE_COMMAND} --build ${build})
    else()
      set(command ${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
    endif()
    execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${mode}: ${step} failed:\n${out}")
    endif()
  endforeach()
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  if(NOT installed STREQUAL "bin/consumer_app")
    message(FATAL_ERROR "${mode}: the consumer's install holds more (or less) than its own "
                        "program: ${installed}")
  endif()
  file(GLOB_RECURSE built_examples ${build}/*zelq_example ${build}/*_test)
  if(built_examples)
    message(FATAL_ERROR "${mode}: examples or tests of ours were built: ${built_examples}")
  endif()
  message(STATUS "${mode}: only bin/consumer_app installed, nothing of ours built but the library")
endforeach()
