# Configures the tree TREE in ways a new user might, each of which must
# fail with a message that says what to do, or succeed saying what it did.
# Given TOOLCHAIN, a target's toolchain file for which no liblog is
# installed, only the cases of that target's build.
# Run as: cmake -DTREE=... -DWORK_DIR=... [-DTOOLCHAIN=...] -P run_configure_checks.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE ${WORK_DIR})
set(no_ndk --unset=ANDROID_NDK --unset=ANDROID_NDK_HOME --unset=ANDROID_NDK_ROOT)
# A stand-in NDK whose toolchain file only says that it was reached.
set(fake_ndk ${WORK_DIR}/fake-ndk)
file(WRITE ${fake_ndk}/build/cmake/android.toolchain.cmake
     "message(FATAL_ERROR \"the NDK's toolchain file was reached\")\n")

# zelq_configure(NAME SUCCEEDS|FAILS EXPECTED [UNEXPECTED] -- ENV... -- ARGS...)
function(zelq_configure name outcome expected unexpected)
  cmake_parse_arguments(ARG "" "" "ENV;ARGS" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENV}
                          ${CMAKE_COMMAND} -S ${TREE} -B ${WORK_DIR}/${name} -DZELQ_BUILD_TESTS=OFF
                          -DZELQ_BUILD_EXAMPLES=OFF ${ARG_ARGS}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if((outcome STREQUAL "FAILS") EQUAL (status EQUAL 0))
    message(FATAL_ERROR "${name}: configure should have ${outcome}:\n${out}")
  endif()
  if(NOT flat MATCHES "${expected}")
    message(FATAL_ERROR "${name}: expected a message matching '${expected}':\n${out}")
  endif()
  if(unexpected AND flat MATCHES "${unexpected}")
    message(FATAL_ERROR "${name}: the message '${unexpected}' does not belong here:\n${out}")
  endif()
  message(STATUS "${name}: ${outcome} as it should")
endfunction()

if(TOOLCHAIN)
  # A target build that finds no liblog warns, naming both ways out; asked
  # for the fallback, it says so quietly.
  zelq_configure(target_without_liblog SUCCEEDS
    "CMake Warning .*no Android log library \\(liblog\\) was found for this target.*ZELQ_LIBLOG_ROOT.*ZELQ_LOG_SINK=fallback"
    "" ARGS -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  zelq_configure(target_fallback_asked_for SUCCEEDS
    "system log sink: fallback \\(standard error\\), as asked" "CMake Warning"
    ARGS -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DZELQ_LOG_SINK=fallback)
  return()
endif()
zelq_configure(unknown_sink FAILS
  "ZELQ_LOG_SINK is \"bogus\"; it must be auto \\(liblog where one is found, else the fallback\\), liblog or fallback"
  "" ARGS -DZELQ_LOG_SINK=bogus)
zelq_configure(fallback_asked_for SUCCEEDS "system log sink: fallback \\(standard error\\), as asked"
  "no liblog found" ARGS -DZELQ_LOG_SINK=fallback)
zelq_configure(static_asked_for FAILS "is a shared library only; BUILD_SHARED_LIBS=OFF cannot make it static"
  "" ARGS -DBUILD_SHARED_LIBS=OFF)
zelq_configure(ndk_missing FAILS "No Android NDK: set ANDROID_NDK \\(or ANDROID_NDK_HOME or ANDROID_NDK_ROOT\\)"
  "" ENV ${no_ndk} ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
foreach(variable ANDROID_NDK ANDROID_NDK_HOME ANDROID_NDK_ROOT)
  zelq_configure(ndk_from_${variable} FAILS "the NDK's toolchain file was reached" ""
    ENV ${no_ndk} ${variable}=${fake_ndk}
    ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
endforeach()
zelq_configure(ndk_folder_missing FAILS "ANDROID_NDK is ${WORK_DIR}/no-such-ndk, which does not exist"
  "CMAKE_(MAKE_PROGRAM|C_COMPILER|CXX_COMPILER)" ENV ${no_ndk} ANDROID_NDK=${WORK_DIR}/no-such-ndk
  ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
zelq_configure(ndk_not_an_ndk FAILS "ANDROID_NDK_ROOT is ${WORK_DIR}, which is not an NDK"
  "CMAKE_(MAKE_PROGRAM|C_COMPILER|CXX_COMPILER)" ENV ${no_ndk} ANDROID_NDK_ROOT=${WORK_DIR}
  ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)

# Every option refuses what it cannot use, naming itself and what it takes.
foreach(case
    "ZELQ_SANITIZE|adress|empty, address;undefined, address, undefined or thread"
    "ZELQ_SANITIZE|memory|empty, address;undefined, address, undefined or thread"
    "ZELQ_STRESS_SCALE|abc|a positive number"
    "ZELQ_STRESS_SCALE|0|a positive number"
    "ZELQ_TEST_TIMEOUT|-5|a positive whole number of seconds"
    "ZELQ_TEST_TIMEOUT|1.5|a positive whole number of seconds"
    "ZELQ_LIBLOG_ROOT|${WORK_DIR}/no-such-root|which does not exist"
    "ZELQ_LIBLOG_ROOT|${WORK_DIR}|which holds no liblog")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 option)
  list(GET case 1 value)
  list(GET case 2 accepted)
  string(MAKE_C_IDENTIFIER "${option}_${value}" name)
  string(REGEX REPLACE "([][.*+?()^$|\\\\])" "\\\\\\1" value_pattern "${value}")
  string(REGEX REPLACE "([][.*+?()^$|\\\\])" "\\\\\\1" accepted_pattern "${accepted}")
  zelq_configure(${name} FAILS "${option} is \"${value_pattern}\"[;,] [^\n]*${accepted_pattern}" ""
    ARGS "-D${option}=${value}")
endforeach()
zelq_configure(stress_scale_fraction SUCCEEDS "Generating done" "" ARGS -DZELQ_STRESS_SCALE=0.25)
