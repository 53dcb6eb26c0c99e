# Sets zelq_ndk to the Android NDK's folder, or stops configure saying which
# variable is missing or wrong. In this order:
#  1. ANDROID_NDK, ANDROID_NDK_HOME or ANDROID_NDK_ROOT given to CMake (-D,
#     a preset's cache variables), the first one set;
#  2. the NDK this tree was configured with before (ZELQ_ANDROID_NDK), so
#     that it regenerates in a shell where no variable names one;
#  3. the first of the three set in the environment.
# An environment variable that names another NDK than the one taken is
# reported. The folder found is cached as ZELQ_ANDROID_NDK, which CMake's
# compiler checks, each a project of its own that reads this file again,
# are handed (android-ndk.cmake).
set(zelq_ndk "")
set(zelq_ndk_named_by "")
foreach(zelq_ndk_variable ANDROID_NDK ANDROID_NDK_HOME ANDROID_NDK_ROOT)
  if(NOT "${${zelq_ndk_variable}}" STREQUAL "")
    set(zelq_ndk "${${zelq_ndk_variable}}")
    set(zelq_ndk_named_by ${zelq_ndk_variable})
    break()
  endif()
endforeach()
if(NOT zelq_ndk AND NOT "${ZELQ_ANDROID_NDK}" STREQUAL "")
  set(zelq_ndk "${ZELQ_ANDROID_NDK}")
  set(zelq_ndk_named_by ZELQ_ANDROID_NDK)
endif()
set(zelq_environment_ndk "")
foreach(zelq_ndk_variable ANDROID_NDK ANDROID_NDK_HOME ANDROID_NDK_ROOT)
  if(NOT "$ENV{${zelq_ndk_variable}}" STREQUAL "")
    set(zelq_environment_ndk "$ENV{${zelq_ndk_variable}}")
    set(zelq_environment_variable ${zelq_ndk_variable})
    break()
  endif()
endforeach()
if(NOT zelq_ndk)
  set(zelq_ndk "${zelq_environment_ndk}")
  set(zelq_ndk_named_by "${zelq_environment_variable}")
elseif(zelq_environment_ndk)
  get_filename_component(zelq_taken "${zelq_ndk}" REALPATH)
  get_filename_component(zelq_other "${zelq_environment_ndk}" REALPATH)
  if(NOT zelq_taken STREQUAL zelq_other)
    message(WARNING "zelq_platform: ${zelq_ndk_named_by} is ${zelq_ndk}, which is the NDK used; "
                    "the environment's ${zelq_environment_variable} (${zelq_environment_ndk}) is "
                    "not. A tree builds with one NDK: configure a new one (--fresh) to change it.")
  endif()
endif()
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
# The NDK's release, which its source.properties gives as Pkg.Revision
# (MAJOR.MINOR.BUILD): r23, the first LTS release whose toolchain file
# builds as this project does (clang, lld, c++_static), or later.
set(zelq_ndk_revision "")
if(EXISTS "${zelq_ndk}/source.properties")
  file(STRINGS "${zelq_ndk}/source.properties" zelq_ndk_revision REGEX "^Pkg\\.Revision *=")
endif()
if(NOT zelq_ndk_revision MATCHES "= *([0-9]+)\\.")
  message(FATAL_ERROR "${zelq_ndk_named_by} is ${zelq_ndk}, which is not an NDK: its "
                      "source.properties gives no Pkg.Revision")
elseif(CMAKE_MATCH_1 LESS 23)
  message(FATAL_ERROR "${zelq_ndk_named_by} is ${zelq_ndk}, NDK r${CMAKE_MATCH_1}: the library "
                      "needs NDK r23 or later")
endif()
get_filename_component(zelq_ndk "${zelq_ndk}" ABSOLUTE)
set(ZELQ_ANDROID_NDK "${zelq_ndk}" CACHE PATH "The Android NDK this tree builds with" FORCE)
