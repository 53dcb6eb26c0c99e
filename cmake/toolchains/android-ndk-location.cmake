# Sets zelq_ndk to the Android NDK named by ANDROID_NDK, ANDROID_NDK_HOME or
# ANDROID_NDK_ROOT (the first one set, from the cache or the environment),
# or stops configure saying which is missing or wrong.
set(zelq_ndk "")
set(zelq_ndk_named_by "")
foreach(zelq_ndk_variable ANDROID_NDK ANDROID_NDK_HOME ANDROID_NDK_ROOT)
  if(DEFINED ${zelq_ndk_variable} AND NOT "${${zelq_ndk_variable}}" STREQUAL "")
    set(zelq_ndk "${${zelq_ndk_variable}}")
    # CMake's compiler checks run this file again in projects of their own,
    # which see the environment but not the cache: hand the variable on.
    list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${zelq_ndk_variable})
  elseif(DEFINED ENV{${zelq_ndk_variable}} AND NOT "$ENV{${zelq_ndk_variable}}" STREQUAL "")
    set(zelq_ndk "$ENV{${zelq_ndk_variable}}")
  endif()
  if(zelq_ndk)
    set(zelq_ndk_named_by ${zelq_ndk_variable})
    break()
  endif()
endforeach()
if(NOT zelq_ndk)
  message(FATAL_ERROR "No Android NDK: set ANDROID_NDK (or ANDROID_NDK_HOME or ANDROID_NDK_ROOT) "
                      "to the NDK's folder")
endif()
if(NOT IS_DIRECTORY "${zelq_ndk}")
  message(FATAL_ERROR "${zelq_ndk_named_by} is ${zelq_ndk}, which does not exist: set it to the "
                      "NDK's folder")
endif()
if(NOT EXISTS "${zelq_ndk}/build/cmake/android.toolchain.cmake")
  message(FATAL_ERROR "${zelq_ndk_named_by} is ${zelq_ndk}, which is not an NDK: it holds no "
                      "build/cmake/android.toolchain.cmake")
endif()
