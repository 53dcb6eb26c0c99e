# Android's armeabi-v7a code on Linux: ARMv7-A, Thumb-2, NEON (which the
# NDK always enables) and the soft-float calling convention (a float
# result comes back in r0), built by Debian's arm-linux-gnueabi cross
# compiler against its own sysroot.
set(ZELQ_ARM_TRIPLET arm-linux-gnueabi)
set(ZELQ_ARM_FLAGS "-march=armv7-a -mthumb -mfpu=neon -mfloat-abi=softfp")
# No multiarch armel C library is installed, so the cross sysroot is the
# target's root.
set(ZELQ_QEMU_PREFIX /usr/arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)
