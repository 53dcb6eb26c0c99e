# Installs the build tree BUILD_DIR into a fresh prefix, then builds and runs
# two clients against the installed tree only: a C99 one through pkg-config
# and a C++ one through find_package(zelq_platform CONFIG).
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCC=... -DCXX=... -P ...
cmake_minimum_required(VERSION 3.22)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "failed: ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected output matching '${pattern}', got:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/zelq_platform.h lib/libzelq_platform.so lib/pkgconfig/zelq_platform.pc
        share/doc/zelq_platform/LICENSE
        lib/cmake/zelq_platform/zelq_platformConfig.cmake
        lib/cmake/zelq_platform/zelq_platformConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# C99 through pkg-config, with nothing of the build tree on any path.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags zelq_platform)
string(STRIP "${run_output}" cflags)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
run(pkg-config --libs zelq_platform)
string(STRIP "${run_output}" libs)
if("${cflags} ${libs}" MATCHES "/\\.\\./|/\\./")
  message(FATAL_ERROR "pkg-config paths are not normalised: ${cflags} ${libs}")
endif()
separate_arguments(libs UNIX_COMMAND "${libs}")
# The header is the one source of the version: the package's version file
# and the pkg-config file must say the same.
file(STRINGS ${prefix}/include/zelq_platform.h header_version
     REGEX "^#define ZELQ_PLATFORM_VERSION_STRING ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" header_version "${header_version}")
run(pkg-config --modversion zelq_platform)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL header_version)
  message(FATAL_ERROR "pkg-config says version ${pc_version}, the header ${header_version}")
endif()
run(${CC} -std=c99 -pedantic -Wall -Wextra -Werror ${cflags} ${SOURCE_DIR}/client.c ${libs}
    -o ${WORK_DIR}/c99_client)
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
run(${WORK_DIR}/c99_client)
expect_output("${run_output}" "^c99 client 99 \\(13\\)\n$")
unset(ENV{LD_LIBRARY_PATH})

# C++ through find_package; the imported target carries the include folder.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cxx)
run(${WORK_DIR}/cxx/cxx_client)
expect_output("${run_output}" "^c\\+\\+ client: 2 units, 0\\.5 ms, header ${header_version}, package ${header_version}\n$")
message(STATUS "both clients built against ${prefix} and ran")
