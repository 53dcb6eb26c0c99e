# Android's armeabi-v7a code on Linux, built by clang (the compiler family
# of the NDK and the platform build) instead of GCC: the same target flags
# as arm-android-abi.cmake. clang's --target finds Debian's arm-linux-gnueabi
# cross binutils, C library and GCC runtime by itself.
set(ZELQ_ARM_TRIPLET arm-linux-gnueabi)
set(ZELQ_ARM_FLAGS "-march=armv7-a -mthumb -mfpu=neon -mfloat-abi=softfp")
set(ZELQ_QEMU_PREFIX /usr/arm-linux-gnueabi)
set(ZELQ_ARM_COMPILER clang)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)
