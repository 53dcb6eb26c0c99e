# The stand-in NDK's toolchain file (make_stand_in_ndk.cmake lays it out
# as build/cmake/android.toolchain.cmake). It takes the variables that the
# NDK's own file takes, with its defaults, and gives the compiler and
# linker the flags that file gives, so that a build through it is the build
# an NDK makes: ANDROID_ABI (armeabi-v7a), ANDROID_PLATFORM (the lowest
# level the stand-in has), ANDROID_STL (c++_static), ANDROID_ARM_MODE
# (thumb), ANDROID_ARM_NEON (on; off is refused), ANDROID_PIE,
# ANDROID_CPP_FEATURES, ANDROID_ALLOW_UNDEFINED_SYMBOLS,
# ANDROID_DISABLE_FORMAT_STRING_CHECKS, ANDROID_SUPPORT_FLEXIBLE_PAGE_SIZES.
cmake_minimum_required(VERSION 3.22)

# CMake's own Android support stays out of the way of a toolchain file
# that sets version 1, as the NDK's does.
set(CMAKE_SYSTEM_VERSION 1)
get_filename_component(ANDROID_NDK "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
include("${ANDROID_NDK}/build/cmake/platforms.cmake")

if(NOT ANDROID_ABI)
  set(ANDROID_ABI armeabi-v7a)
endif()
if(NOT ANDROID_PLATFORM)
  set(ANDROID_PLATFORM android-${NDK_MIN_PLATFORM_LEVEL})
endif()
string(REPLACE "android-" "" ANDROID_PLATFORM_LEVEL "${ANDROID_PLATFORM}")
if(ANDROID_PLATFORM_LEVEL LESS NDK_MIN_PLATFORM_LEVEL)
  message(WARNING "${ANDROID_PLATFORM} is below the lowest level of this stand-in NDK: "
                  "android-${NDK_MIN_PLATFORM_LEVEL} is used")
  set(ANDROID_PLATFORM_LEVEL ${NDK_MIN_PLATFORM_LEVEL})
  set(ANDROID_PLATFORM android-${NDK_MIN_PLATFORM_LEVEL})
endif()
if(ANDROID_PLATFORM_LEVEL GREATER NDK_MAX_PLATFORM_LEVEL)
  message(FATAL_ERROR "${ANDROID_PLATFORM} is above the highest level of this stand-in NDK, "
                      "${NDK_MAX_PLATFORM_LEVEL}")
endif()
if(NOT ANDROID_STL)
  set(ANDROID_STL c++_static)
endif()
if(NOT ANDROID_ARM_MODE)
  set(ANDROID_ARM_MODE thumb)
endif()
if(DEFINED ANDROID_ARM_NEON AND NOT ANDROID_ARM_NEON)
  message(FATAL_ERROR "Disabling Neon is no longer supported")
endif()
set(ANDROID_PIE TRUE)

# What CMake's compiler checks, each a project of its own, are handed: the
# same list as the NDK's, replacing anything set before this file ran.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
    ANDROID_ABI ANDROID_ALLOW_UNDEFINED_SYMBOLS ANDROID_ARM_MODE ANDROID_ARM_NEON ANDROID_CCACHE
    ANDROID_CPP_FEATURES ANDROID_DISABLE_FORMAT_STRING_CHECKS ANDROID_PIE ANDROID_PLATFORM
    ANDROID_STL ANDROID_TOOLCHAIN ANDROID_USE_LEGACY_TOOLCHAIN_FILE)

set(ANDROID TRUE)
set(CMAKE_SYSTEM_NAME Android)
list(APPEND CMAKE_FIND_ROOT_PATH "${ANDROID_NDK}")
# Programs from the host; libraries, headers and packages only under a root
# (a client's CMAKE_PREFIX_PATH is no root), unless the caller chose.
if(NOT CMAKE_FIND_ROOT_PATH_MODE_PROGRAM)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
endif()
foreach(zelq_kind LIBRARY INCLUDE PACKAGE)
  if(NOT CMAKE_FIND_ROOT_PATH_MODE_${zelq_kind})
    set(CMAKE_FIND_ROOT_PATH_MODE_${zelq_kind} ONLY)
  endif()
endforeach()

# ABI: CMake's processor, the sysroot's folder and clang's target.
set(CMAKE_ANDROID_ARCH_ABI ${ANDROID_ABI})
if(ANDROID_ABI STREQUAL "armeabi-v7a")
  set(CMAKE_SYSTEM_PROCESSOR armv7-a)
  set(ANDROID_TOOLCHAIN_NAME arm-linux-androideabi)
  set(ANDROID_LLVM_TRIPLE armv7-none-linux-androideabi)
elseif(ANDROID_ABI STREQUAL "arm64-v8a")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(ANDROID_TOOLCHAIN_NAME aarch64-linux-android)
  set(ANDROID_LLVM_TRIPLE aarch64-none-linux-android)
elseif(ANDROID_ABI STREQUAL "x86")
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(ANDROID_TOOLCHAIN_NAME i686-linux-android)
  set(ANDROID_LLVM_TRIPLE i686-none-linux-android)
elseif(ANDROID_ABI STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(ANDROID_TOOLCHAIN_NAME x86_64-linux-android)
  set(ANDROID_LLVM_TRIPLE x86_64-none-linux-android)
else()
  message(FATAL_ERROR "Invalid Android ABI: ${ANDROID_ABI}.")
endif()
string(APPEND ANDROID_LLVM_TRIPLE ${ANDROID_PLATFORM_LEVEL})

set(ANDROID_TOOLCHAIN_ROOT "${ANDROID_NDK}/toolchains/llvm/prebuilt/linux-x86_64")
list(APPEND CMAKE_PREFIX_PATH "${ANDROID_TOOLCHAIN_ROOT}")
set(CMAKE_SYSROOT "${ANDROID_TOOLCHAIN_ROOT}/sysroot")
set(CMAKE_LIBRARY_ARCHITECTURE ${ANDROID_TOOLCHAIN_NAME})
# find_library looks in the level's folder of stub libraries first.
set(CMAKE_SYSTEM_PREFIX_PATH "/usr/lib/${ANDROID_TOOLCHAIN_NAME}/${ANDROID_PLATFORM_LEVEL}"
    "${CMAKE_SYSTEM_PREFIX_PATH}")
set(CMAKE_C_COMPILER "${ANDROID_TOOLCHAIN_ROOT}/bin/clang")
set(CMAKE_CXX_COMPILER "${ANDROID_TOOLCHAIN_ROOT}/bin/clang++")
set(CMAKE_C_COMPILER_TARGET ${ANDROID_LLVM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ANDROID_LLVM_TRIPLE})
set(CMAKE_AR "${ANDROID_TOOLCHAIN_ROOT}/bin/llvm-ar" CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB "${ANDROID_TOOLCHAIN_ROOT}/bin/llvm-ranlib" CACHE FILEPATH "Ranlib")
set(CMAKE_STRIP "${ANDROID_TOOLCHAIN_ROOT}/bin/llvm-strip" CACHE FILEPATH "Strip")

# The NDK's flags.
set(zelq_compile -g -DANDROID -fdata-sections -ffunction-sections -funwind-tables
                 -fstack-protector-strong -no-canonical-prefixes -D_FORTIFY_SOURCE=2)
# libc++ is the NDK's clang's C++ library; with ANDROID_STL=none there is
# none.
set(zelq_compile_cxx "")
# The NDK's clang links with lld and compiler-rt by default; Debian's is
# told so.
set(zelq_link -fuse-ld=lld -rtlib=compiler-rt -Wl,--build-id=sha1 -Wl,--no-undefined-version -Wl,--fatal-warnings
              -Qunused-arguments)
if(ANDROID_PLATFORM_LEVEL LESS 30)
  list(APPEND zelq_link -Wl,--no-rosegment)
endif()
if(ANDROID_SUPPORT_FLEXIBLE_PAGE_SIZES AND ANDROID_ABI MATCHES "^(arm64-v8a|x86_64)$")
  list(APPEND zelq_link -Wl,-z,max-page-size=16384)
endif()
if(NOT ANDROID_ALLOW_UNDEFINED_SYMBOLS)
  list(APPEND zelq_link -Wl,--no-undefined)
endif()
if(ANDROID_ABI STREQUAL "x86" AND ANDROID_PLATFORM_LEVEL LESS 24)
  list(APPEND zelq_compile -mstackrealign)
endif()
if(ANDROID_ABI STREQUAL "armeabi-v7a")
  list(APPEND zelq_compile -march=armv7-a)
  if(ANDROID_ARM_MODE STREQUAL "thumb")
    list(APPEND zelq_compile -mthumb)
  elseif(NOT ANDROID_ARM_MODE STREQUAL "arm")
    message(FATAL_ERROR "Invalid Android ARM mode: ${ANDROID_ARM_MODE}.")
  endif()
endif()
if(ANDROID_DISABLE_FORMAT_STRING_CHECKS)
  list(APPEND zelq_compile -Wno-error=format-security)
else()
  list(APPEND zelq_compile -Wformat -Werror=format-security)
endif()
if(ANDROID_STL MATCHES "^c\\+\\+_(static|shared)$")
  list(APPEND zelq_compile_cxx -stdlib=libc++)
endif()
if(ANDROID_STL STREQUAL "c++_static")
  list(APPEND zelq_link -static-libstdc++)
elseif(ANDROID_STL STREQUAL "none")
  list(APPEND zelq_compile_cxx -nostdinc++)
  list(APPEND zelq_link -nostdlib++)
elseif(NOT ANDROID_STL STREQUAL "c++_shared")
  message(FATAL_ERROR "Invalid STL: ${ANDROID_STL}.")
endif()
foreach(zelq_feature IN LISTS ANDROID_CPP_FEATURES)
  list(APPEND zelq_compile_cxx -f${zelq_feature})
endforeach()
set(CMAKE_POSITION_INDEPENDENT_CODE TRUE)
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic -lm")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic -lm")

list(JOIN zelq_compile " " zelq_compile)
list(JOIN zelq_compile_cxx " " zelq_compile_cxx)
list(JOIN zelq_link " " zelq_link)
# The user's flags are kept in the cache; the NDK's go in front of them.
# CMake reads this file more than once in a configure, so each time they
# are made from the cached ones, never from the last reading's.
foreach(zelq_suffix "" _DEBUG _RELEASE)
  set(CMAKE_C_FLAGS${zelq_suffix} "" CACHE STRING "Flags used by the compiler")
  set(CMAKE_CXX_FLAGS${zelq_suffix} "" CACHE STRING "Flags used by the compiler")
endforeach()
foreach(zelq_kind SHARED MODULE EXE)
  set(CMAKE_${zelq_kind}_LINKER_FLAGS "" CACHE STRING "Flags used by the linker")
  foreach(zelq_config RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_${zelq_kind}_LINKER_FLAGS_${zelq_config}
        "-Wl,--gc-sections $CACHE{CMAKE_${zelq_kind}_LINKER_FLAGS_${zelq_config}}")
  endforeach()
  set(CMAKE_${zelq_kind}_LINKER_FLAGS "${zelq_link} $CACHE{CMAKE_${zelq_kind}_LINKER_FLAGS}")
endforeach()
set(CMAKE_C_FLAGS "${zelq_compile} $CACHE{CMAKE_C_FLAGS}")
set(CMAKE_CXX_FLAGS "${zelq_compile} ${zelq_compile_cxx} $CACHE{CMAKE_CXX_FLAGS}")
foreach(zelq_language C CXX)
  set(CMAKE_${zelq_language}_FLAGS_DEBUG
      "-fno-limit-debug-info $CACHE{CMAKE_${zelq_language}_FLAGS_DEBUG}")
  set(CMAKE_${zelq_language}_FLAGS_RELEASE "-O3 -DNDEBUG $CACHE{CMAKE_${zelq_language}_FLAGS_RELEASE}")
endforeach()

# The read-only names that the NDK's file also sets.
set(CMAKE_ANDROID_NDK "${ANDROID_NDK}")
set(CMAKE_ANDROID_STL_TYPE ${ANDROID_STL})
set(ANDROID_NATIVE_API_LEVEL ${ANDROID_PLATFORM_LEVEL})
if(ANDROID_ABI STREQUAL "armeabi-v7a")
  set(ANDROID_ARM_NEON TRUE)
  set(CMAKE_ANDROID_ARM_NEON TRUE)
  set(CMAKE_ANDROID_ARM_MODE ${ANDROID_ARM_MODE})
endif()
