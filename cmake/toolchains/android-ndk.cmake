# Finds the Android NDK (android-ndk-location.cmake) and hands over to its
# own toolchain file, which keeps the NDK's defaults.
include(${CMAKE_CURRENT_LIST_DIR}/android-ndk-location.cmake)
include("${zelq_ndk}/build/cmake/android.toolchain.cmake")
# The NDK's file sets the list of variables that CMake's compiler checks
# are handed, replacing any made before; the NDK's folder joins it here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELQ_ANDROID_NDK)
