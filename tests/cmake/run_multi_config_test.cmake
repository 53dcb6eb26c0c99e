# One prefix holds one configuration: under Ninja Multi-Config, Release
# installed and then Debug into the same prefix must warn, and leave the
# Debug library with its targets file alone, so that the package says what
# it holds; then a find_package client links and runs against it.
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

# The components one at a time, of two configurations: Runtime from
# Release, then Development from Debug, must say so too.
set(split ${WORK_DIR}/split-prefix)
run("install Release's Runtime" ${CMAKE_COMMAND} --install ${build} --config Release
    --component Runtime --prefix ${split})
run("install Debug's Development" ${CMAKE_COMMAND} --install ${build} --config Debug
    --component Development --prefix ${split})
string(REGEX REPLACE "[ \n]+" " " flat "${run_output}")
if(NOT flat MATCHES "one prefix holds one configuration.*zelq_platformLibrary-release\\.txt")
  message(FATAL_ERROR "Debug's Development over Release's Runtime did not say so:\n${run_output}")
endif()

run("configure the client" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/client
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run("build the client" ${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run("run the client" ${WORK_DIR}/client/cxx_client)
message(STATUS "Debug replaced Release in one prefix, said so, and a client ran against it")
