# The stand-in's toolchain file gives what the NDK's gives a build that
# names only the file: the lowest API level the NDK has
# (NDK_MIN_PLATFORM_LEVEL), armeabi-v7a, and -D_FORTIFY_SOURCE=2; and a
# program of that build links (CMake's compiler check links one, through
# the program start-up objects). Then two copies of the file, each with one
# default changed, must fail their rows. ANDROID_STL=none builds C++ with
# warnings as errors, and a level below the lowest is raised with a warning.
# Prints "ok toolchain ..." or "FAILED toolchain ...".
# Run as: cmake -DNDK=... -DWORK_DIR=... -P check_toolchain_defaults.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/project")
file(WRITE "${WORK_DIR}/project/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.22)\n"
     "project(defaults LANGUAGES C)\n"
     "file(WRITE \"\${CMAKE_BINARY_DIR}/defaults.txt\"\n"
     "     \"\${ANDROID_PLATFORM}|\${ANDROID_ABI}|\${CMAKE_C_FLAGS}\")\n")
include("${NDK}/build/cmake/platforms.cmake")
set(failed 0)

# zelq_defaults_problem(NDK_FOLDER NAME RESULT): what the toolchain file of
# NDK_FOLDER gets wrong, or nothing.
function(zelq_defaults_problem ndk name result)
  set(build "${WORK_DIR}/build-${name}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/project" -B "${build}"
                          "-DCMAKE_TOOLCHAIN_FILE=${ndk}/build/cmake/android.toolchain.cmake"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    set(${result} "the configure failed:\n${out}" PARENT_SCOPE)
    return()
  endif()
  file(READ "${build}/defaults.txt" defaults)
  string(REPLACE "|" ";" defaults "${defaults}")
  list(GET defaults 0 platform)
  list(GET defaults 1 abi)
  list(GET defaults 2 flags)
  set(problem "")
  if(NOT platform STREQUAL "android-${NDK_MIN_PLATFORM_LEVEL}")
    string(APPEND problem " ANDROID_PLATFORM is ${platform}, not android-${NDK_MIN_PLATFORM_LEVEL};")
  endif()
  if(NOT abi STREQUAL "armeabi-v7a")
    string(APPEND problem " ANDROID_ABI is ${abi}, not armeabi-v7a;")
  endif()
  if(NOT " ${flags} " MATCHES " -D_FORTIFY_SOURCE=2 ")
    string(APPEND problem " the C flags \"${flags}\" lack -D_FORTIFY_SOURCE=2;")
  endif()
  string(STRIP "${problem}" problem)
  set(${result} "${problem}" PARENT_SCOPE)
endfunction()

zelq_defaults_problem("${NDK}" stand-in problem)
if(problem STREQUAL "")
  message("ok toolchain defaults")
else()
  message("FAILED toolchain defaults: ${problem}")
  math(EXPR failed "${failed} + 1")
endif()

# The breaks: an NDK folder whose toolchain file is a changed copy, beside
# the stand-in's own compilers and sysroot.
file(READ "${NDK}/build/cmake/android.toolchain.cmake" toolchain)
set(breaks "default_level_23|set(ANDROID_PLATFORM android-\${NDK_MIN_PLATFORM_LEVEL})|set(ANDROID_PLATFORM android-23)"
           "no_fortify| -D_FORTIFY_SOURCE=2)|)")
foreach(break IN LISTS breaks)
  string(REPLACE "|" ";" fields "${break}")
  list(GET fields 0 name)
  list(GET fields 1 from)
  list(GET fields 2 to)
  string(FIND "${toolchain}" "${from}" at)
  if(at EQUAL -1)
    message("FAILED toolchain break ${name}: the file holds no \"${from}\" to change")
    math(EXPR failed "${failed} + 1")
    continue()
  endif()
  string(REPLACE "${from}" "${to}" changed "${toolchain}")
  set(copy "${WORK_DIR}/ndk-${name}")
  file(MAKE_DIRECTORY "${copy}/build/cmake")
  file(WRITE "${copy}/build/cmake/android.toolchain.cmake" "${changed}")
  file(COPY "${NDK}/build/cmake/platforms.cmake" DESTINATION "${copy}/build/cmake")
  file(CREATE_LINK "${NDK}/toolchains" "${copy}/toolchains" SYMBOLIC)
  zelq_defaults_problem("${copy}" ${name} problem)
  if(problem STREQUAL "")
    message("FAILED toolchain break ${name}: not seen")
    math(EXPR failed "${failed} + 1")
  else()
    message("ok toolchain break ${name}: caught (${problem})")
  endif()
endforeach()
# ANDROID_STL=none: a C++ source builds with warnings as errors (no C++
# library flag left unused). A level below the lowest: raised, with a warning.
file(MAKE_DIRECTORY "${WORK_DIR}/cxx")
file(WRITE "${WORK_DIR}/cxx/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.22)\nproject(stl_none LANGUAGES CXX)\n"
     "add_library(probe OBJECT probe.cpp)\n")
file(WRITE "${WORK_DIR}/cxx/probe.cpp" "int probe() { return 1; }\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/cxx" -B "${WORK_DIR}/build-stl-none"
                        "-DCMAKE_TOOLCHAIN_FILE=${NDK}/build/cmake/android.toolchain.cmake"
                        -DANDROID_STL=none -DCMAKE_CXX_FLAGS=-Werror
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build-stl-none"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
if(status EQUAL 0)
  message("ok toolchain ANDROID_STL=none builds C++ under -Werror")
else()
  message("FAILED toolchain ANDROID_STL=none: the C++ build failed:\n${out}")
  math(EXPR failed "${failed} + 1")
endif()
math(EXPR below "${NDK_MIN_PLATFORM_LEVEL} - 2")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/project" -B "${WORK_DIR}/build-below"
                        "-DCMAKE_TOOLCHAIN_FILE=${NDK}/build/cmake/android.toolchain.cmake"
                        -DANDROID_PLATFORM=android-${below}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(defaults "")
if(EXISTS "${WORK_DIR}/build-below/defaults.txt")
  file(READ "${WORK_DIR}/build-below/defaults.txt" defaults)
endif()
string(REGEX REPLACE "[\n ]+" " " flat "${out}")
if(status EQUAL 0 AND defaults MATCHES "^android-${NDK_MIN_PLATFORM_LEVEL}\\|"
   AND flat MATCHES "android-${below} is below the lowest level")
  message("ok toolchain android-${below} is raised to android-${NDK_MIN_PLATFORM_LEVEL}, with a warning")
else()
  message("FAILED toolchain android-${below}: '${defaults}', without the warning:\n${out}")
  math(EXPR failed "${failed} + 1")
endif()

if(failed)
  message(FATAL_ERROR "${failed} toolchain rows failed")
endif()
