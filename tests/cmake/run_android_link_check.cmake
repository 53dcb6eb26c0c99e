# No NDK is on the build machines, so the NDK's 64-bit link is stood in
# for: this target's toolchain file with ANDROID set, as the NDK's sets
# it. The library's link must ask for 16 KB pages (CMakeLists.txt says
# why), read from the generated link command.
# Run as: cmake -DTREE=... -DTOOLCHAIN=... -DWORK_DIR=... -P run_android_link_check.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/android-stand-in.cmake
     "include(${TOOLCHAIN})\nset(ANDROID TRUE)\n")
run("configure" ${CMAKE_COMMAND} -S ${TREE} -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/android-stand-in.cmake -DZELQ_BUILD_TESTS=OFF
    -DZELQ_BUILD_EXAMPLES=OFF -DZELQ_LOG_SINK=fallback)
file(READ ${WORK_DIR}/build/build.ninja rules)
string(REGEX MATCH "build libzelq_platform\\.so:[^\n]*\n([ ]+[^\n]*\n)*" link "${rules}")
if(NOT link MATCHES "-Wl,-z,max-page-size=16384")
  message(FATAL_ERROR "the 64-bit Android link does not ask for 16 KB pages:\n${link}")
endif()
message(STATUS "the 64-bit Android link asks for 16 KB pages")
