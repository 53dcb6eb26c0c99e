# 64-bit ARM Linux (arm64-v8a code) built by clang, the NDK's compiler
# family, instead of GCC: the same target as arm64.cmake. clang's --target
# finds Debian's aarch64-linux-gnu cross binutils, C library and GCC runtime
# by itself.
set(ZELQ_ARM_TRIPLET aarch64-linux-gnu)
set(ZELQ_ARM_PROCESSOR aarch64)
set(ZELQ_ARM_FLAGS "")
set(ZELQ_QEMU qemu-aarch64)
set(ZELQ_QEMU_PREFIX /)
set(ZELQ_ARM_COMPILER clang)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)
