# Builds the consumer in SOURCE_DIR/subproject, which adds the tree TREE
# with add_subdirectory, with FetchContent (from a local clone of TREE's
# repository, at its current commit, where TREE is one) or with
# add_subdirectory and ZELQ_INSTALL=ON, under a parent that sets no build
# type, with the log sink SINK (and, for liblog, an unpacked one's
# LIBLOG_ROOT where given). The first two must install only the consumer's
# program and build nothing of ours but the library, whose liblog the
# parent's linker must find with nothing said; the third must install a
# package that a find_package client links against. Every program runs
# (under EMULATOR for a cross build, with LIBLOG_DIR on the loader's path).
# Run as: cmake -DTREE=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DSINK=...
#               [-DCC=... -DCXX=...] [-DTOOLCHAIN=...] [-DEMULATOR=...]
#               [-DLIBLOG_DIR=... [-DLIBLOG_ROOT=...]] -P run_subproject_test.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

string(REPLACE "|" ";" emulator "${EMULATOR}")
if(TOOLCHAIN)
  set(compiler_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
else()
  set(compiler_args -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX})
endif()
set(configure_args -G ${GENERATOR} ${compiler_args})
set(sink_args -DZELQ_LOG_SINK=${SINK})
set(client_prefixes "")
if(LIBLOG_ROOT)
  list(APPEND sink_args -DZELQ_LIBLOG_ROOT=${LIBLOG_ROOT})
  set(client_prefixes ${LIBLOG_ROOT})
endif()

# FetchContent takes the tree's repository as a user would take ours; a
# tree that is no repository (an unpacked archive) is taken as a folder.
execute_process(COMMAND git -C ${TREE} rev-parse HEAD RESULT_VARIABLE git_status
                OUTPUT_VARIABLE commit ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
set(fetch_args "")
if(git_status EQUAL 0)
  set(fetch_args -DZELQ_GIT_REPOSITORY=file://${TREE} -DZELQ_GIT_TAG=${commit})
endif()

foreach(mode add_subdirectory FetchContent installed)
  set(build ${WORK_DIR}/${mode}/build)
  set(prefix ${WORK_DIR}/${mode}/prefix)
  file(REMOVE_RECURSE ${WORK_DIR}/${mode})
  run("${mode}: configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/subproject -B ${build}
      -DZELQ_MODE=${mode} -DZELQ_SOURCE_DIR=${TREE} ${fetch_args} ${configure_args} ${sink_args})
  run("${mode}: build" ${CMAKE_COMMAND} --build ${build})
  run("${mode}: install" ${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  set(library_path ${prefix}/lib)
  if(LIBLOG_DIR)
    string(APPEND library_path ":${LIBLOG_DIR}")
  endif()
  set(ENV{LD_LIBRARY_PATH} ${library_path})
  if(mode STREQUAL "installed")
    if(NOT "bin/consumer_app" IN_LIST installed OR NOT "lib/libzelq_platform.so" IN_LIST installed)
      message(FATAL_ERROR "${mode}: the program and the library were not both installed: "
                          "${installed}")
    endif()
    set(client ${WORK_DIR}/${mode}/cxx)
    # A list, which one command-line argument through run() cannot carry.
    file(WRITE ${WORK_DIR}/${mode}/prefixes.cmake
         "set(CMAKE_PREFIX_PATH \"${prefix};${client_prefixes}\" CACHE PATH \"\")\n")
    run("${mode}: configure the find_package client" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx
        -B ${client} ${configure_args} -C ${WORK_DIR}/${mode}/prefixes.cmake)
    run("${mode}: build the find_package client" ${CMAKE_COMMAND} --build ${client})
    run("${mode}: run the find_package client" ${emulator} ${client}/cxx_client)
    run("${mode}: run the consumer's program" ${emulator} ${prefix}/bin/consumer_app)
  else()
    if(NOT installed STREQUAL "bin/consumer_app")
      message(FATAL_ERROR "${mode}: the consumer's install holds more (or less) than its own "
                          "program: ${installed}")
    endif()
    file(GLOB_RECURSE built_examples ${build}/*zelq_example ${build}/*_test)
    if(built_examples)
      message(FATAL_ERROR "${mode}: examples or tests of ours were built: ${built_examples}")
    endif()
    # The library is not installed: the program runs in the build, where
    # its RUNPATH finds the library.
    unset(ENV{LD_LIBRARY_PATH})
    if(LIBLOG_DIR)
      set(ENV{LD_LIBRARY_PATH} ${LIBLOG_DIR})
    endif()
    run("${mode}: run the consumer's program" ${emulator} ${build}/consumer_app)
  endif()
  unset(ENV{LD_LIBRARY_PATH})
  message(STATUS "${mode}: built, installed and ran")
endforeach()
