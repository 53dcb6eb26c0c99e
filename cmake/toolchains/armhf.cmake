# The hard-float 32-bit ARM Linux ABI of Debian's armhf boards: ARMv7-A,
# Thumb-2, VFPv3-D16, float arguments and results in VFP registers.
set(ZELQ_ARM_TRIPLET arm-linux-gnueabihf)
set(ZELQ_ARM_FLAGS "-march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=hard")
# The multiarch libc6:armhf under / must be the one loaded: pointing qemu at
# the cross sysroot mixes two C libraries and every pthread_create crashes.
set(ZELQ_QEMU_PREFIX /)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)
