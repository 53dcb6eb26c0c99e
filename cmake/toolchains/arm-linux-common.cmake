# Shared part of the ARM Linux toolchain files. The including file sets
# ZELQ_ARM_TRIPLET, ZELQ_ARM_FLAGS and ZELQ_QEMU_PREFIX, ZELQ_ARM_COMPILER
# to clang for clang (GCC otherwise), and for 64-bit ARM
# ZELQ_ARM_PROCESSOR (aarch64; arm otherwise) and ZELQ_QEMU (qemu-aarch64;
# qemu-arm otherwise).
if(NOT ZELQ_ARM_PROCESSOR)
  set(ZELQ_ARM_PROCESSOR arm)
endif()
if(NOT ZELQ_QEMU)
  set(ZELQ_QEMU qemu-arm)
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ZELQ_ARM_PROCESSOR})

if(ZELQ_ARM_COMPILER STREQUAL "clang")
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${ZELQ_ARM_TRIPLET})
  set(CMAKE_CXX_COMPILER_TARGET ${ZELQ_ARM_TRIPLET})
  # The cross binutils, as GCC's build uses them.
  set(CMAKE_AR ${ZELQ_ARM_TRIPLET}-ar CACHE FILEPATH "")
  set(CMAKE_RANLIB ${ZELQ_ARM_TRIPLET}-ranlib CACHE FILEPATH "")
  set(CMAKE_NM ${ZELQ_ARM_TRIPLET}-nm CACHE FILEPATH "")
  set(CMAKE_READELF ${ZELQ_ARM_TRIPLET}-readelf CACHE FILEPATH "")
  set(CMAKE_STRIP ${ZELQ_ARM_TRIPLET}-strip CACHE FILEPATH "")
  set(CMAKE_OBJDUMP ${ZELQ_ARM_TRIPLET}-objdump CACHE FILEPATH "")
else()
  set(CMAKE_C_COMPILER ${ZELQ_ARM_TRIPLET}-gcc)
  set(CMAKE_CXX_COMPILER ${ZELQ_ARM_TRIPLET}-g++)
endif()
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
# Packages are found only under a root, so that nothing built for the host
# is taken; each folder of CMAKE_PREFIX_PATH (an install made for this
# target) is a root of its own.
foreach(zelq_prefix IN LISTS CMAKE_PREFIX_PATH)
  if(NOT zelq_prefix IN_LIST CMAKE_FIND_ROOT_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH "${zelq_prefix}")
  endif()
endforeach()

# ctest runs every ARM executable (tests, test discovery, the example)
# under user-mode emulation; -L names where the target's loader and C
# library are found.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELQ_QEMU} -L ${ZELQ_QEMU_PREFIX})
