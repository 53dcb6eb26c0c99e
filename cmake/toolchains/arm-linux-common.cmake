# Shared part of the 32-bit ARM Linux toolchain files. The including file
# sets ZELQ_ARM_TRIPLET, ZELQ_ARM_FLAGS and ZELQ_QEMU_PREFIX.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER ${ZELQ_ARM_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZELQ_ARM_TRIPLET}-g++)
set(CMAKE_C_FLAGS_INIT "${ZELQ_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ZELQ_ARM_FLAGS}")
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELQ_ARM_TRIPLET})

# Libraries and headers come from the cross sysroot or from Debian's
# multiarch folders (/usr/lib/<triplet>); programs always from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELQ_ARM_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs every ARM executable (tests, test discovery, the example)
# under user-mode emulation; -L names where the target's loader and C
# library are found.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${ZELQ_QEMU_PREFIX})
