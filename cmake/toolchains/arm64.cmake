# 64-bit ARM Linux (AArch64), the arm64-v8a half of an Android product,
# built by Debian's aarch64-linux-gnu cross compiler. Its liblog is Debian's
# multiarch android-liblog-dev:arm64.
set(ZELQ_ARM_TRIPLET aarch64-linux-gnu)
set(ZELQ_ARM_PROCESSOR aarch64)
set(ZELQ_ARM_FLAGS "")
set(ZELQ_QEMU qemu-aarch64)
# As for armhf: the multiarch libc6:arm64 under / is the one loaded, beside
# the multiarch liblog.
set(ZELQ_QEMU_PREFIX /)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)
