# README.md's "one prefix holds one configuration", under Ninja
# Multi-Config: Release installed and then Debug into the same prefix must
# warn and leave the Debug library with its targets file alone; then a
# find_package client links and runs against it. Single components of the
# two, in sequence, never leave the prefix mixed.
# Run as: cmake -DTREE=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P run_multi_config_test.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(prefix ${WORK_DIR}/prefix)
run("configure" ${CMAKE_COMMAND} -S ${TREE} -B ${build} -G "Ninja Multi-Config"
    -DCMAKE_CXX_COMPILER=${CXX} -DZELQ_BUILD_TESTS=OFF -DZELQ_BUILD_EXAMPLES=OFF -DZELQ_WERROR=ON)
foreach(config Release Debug)
  run("build ${config}" ${CMAKE_COMMAND} --build ${build} --config ${config})
endforeach()
run("install Release" ${CMAKE_COMMAND} --install ${build} --config Release --prefix ${prefix})
if(run_output MATCHES "one prefix holds one configuration")
  message(FATAL_ERROR "the first install into an empty prefix warned:\n${run_output}")
endif()
# cmake --install skips a file whose time matches the one in place: the
# Debug library is given the installed Release one's time, so that only
# the replacing step, never the clock, puts the Debug library there.
execute_process(COMMAND touch -r ${prefix}/lib/libzelq_platform.so ${build}/Debug/libzelq_platform.so
                RESULT_VARIABLE touch_status)
if(NOT touch_status EQUAL 0)
  message(FATAL_ERROR "could not give the Debug library the installed one's time")
endif()
run("install Debug" ${CMAKE_COMMAND} --install ${build} --config Debug --prefix ${prefix})
string(REGEX REPLACE "[ \n]+" " " flat "${run_output}")
if(NOT flat MATCHES "one prefix holds one configuration.*zelq_platformTargets-release\\.cmake")
  message(FATAL_ERROR "installing Debug over Release did not say it replaces it:\n${run_output}")
endif()

set(package ${prefix}/lib/cmake/zelq_platform)
file(GLOB targets RELATIVE ${package} ${package}/zelq_platformTargets-*.cmake)
if(NOT targets STREQUAL "zelq_platformTargets-debug.cmake")
  message(FATAL_ERROR "the prefix holds the targets files ${targets}, not Debug's alone")
endif()
file(SHA256 ${build}/Debug/libzelq_platform.so debug_library)
file(SHA256 ${prefix}/lib/libzelq_platform.so installed_library)
if(NOT installed_library STREQUAL debug_library)
  message(FATAL_ERROR "the installed libzelq_platform.so is not the Debug build's")
endif()

# Component installs of two configurations into one prefix, in sequence:
# each step either installs, or stops saying so and changes nothing; after
# the last, a prefix that holds both components is usable by a client.
# Steps are CONFIG:COMPONENT (whole: both components at once).
function(prefix_state prefix result)
  file(GLOB_RECURSE files LIST_DIRECTORIES FALSE ${prefix}/*)
  set(state "")
  foreach(file IN LISTS files)
    file(SHA256 ${file} hash)
    list(APPEND state "${file}=${hash}")
  endforeach()
  set(${result} "${state}" PARENT_SCOPE)
endfunction()
# sequence|what the last step does: installs or stops
set(sequences
  "Release:Runtime Release:Development|installs"
  "Release:Development Release:Runtime|installs"
  "Release:Runtime Debug:Development|stops"
  "Release:Development Debug:Runtime|stops"
  "Release:whole Debug:Runtime|stops"
  "Release:whole Debug:Development|stops"
  "Release:Runtime Debug:whole|installs")
set(number 0)
foreach(line IN LISTS sequences)
  string(REPLACE "|" ";" line "${line}")
  list(GET line 0 steps)
  list(GET line 1 last_step)
  math(EXPR number "${number} + 1")
  set(split ${WORK_DIR}/sequence-${number})
  separate_arguments(steps)
  list(LENGTH steps count)
  set(index 0)
  foreach(step IN LISTS steps)
    math(EXPR index "${index} + 1")
    string(REPLACE ":" ";" step "${step}")
    list(GET step 0 config)
    list(GET step 1 component)
    set(only --component ${component})
    if(component STREQUAL "whole")
      set(only "")
    endif()
    prefix_state(${split} before)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --config ${config} ${only}
                            --prefix ${split}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \n]+" " " flat "${out}")
    set(what "${steps}: ${config}'s ${component}")
    if(index LESS count OR last_step STREQUAL "installs")
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed:\n${out}")
      endif()
    else()
      prefix_state(${split} after)
      if(status EQUAL 0 OR NOT flat MATCHES "installing only the ${component} component of")
        message(FATAL_ERROR "${what} should have stopped, saying why:\n${out}")
      elseif(NOT after STREQUAL before)
        message(FATAL_ERROR "${what} stopped but changed the prefix")
      endif()
    endif()
  endforeach()
  if(last_step STREQUAL "installs")
    run("${steps}: configure a client" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx
        -B ${WORK_DIR}/client-${number} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${split})
    run("${steps}: build it" ${CMAKE_COMMAND} --build ${WORK_DIR}/client-${number})
    run("${steps}: run it" ${WORK_DIR}/client-${number}/cxx_client)
  endif()
endforeach()

run("configure the client" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/client
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run("build the client" ${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run("run the client" ${WORK_DIR}/client/cxx_client)
message(STATUS "Debug replaced Release in one prefix, said so, and a client ran against it; "
               "no sequence of component installs left a prefix mixed")
