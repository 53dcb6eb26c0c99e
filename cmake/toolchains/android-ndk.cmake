# Finds the Android NDK (android-ndk-location.cmake) and hands over to its
# own toolchain file, which keeps the NDK's defaults.
include(${CMAKE_CURRENT_LIST_DIR}/android-ndk-location.cmake)
include("${zelq_ndk}/build/cmake/android.toolchain.cmake")
