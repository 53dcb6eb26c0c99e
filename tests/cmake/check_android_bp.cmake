# Checks that Android.bp builds the same sources as CMakeLists.txt, and
# declares the library's name, liblog, the export list, both ABIs (32-bit
# and 64-bit), 16 KB pages for arm64, the static C++ runtime and the
# licence.
# Run as: cmake -DANDROID_BP=... -DSOURCES="a;b" -DWARNINGS=... -DCMAKE_LISTS=...
#         -P check_android_bp.cmake
file(READ ${ANDROID_BP} blueprint)
if(NOT blueprint MATCHES "srcs: \\[([^]]*)\\]")
  message(FATAL_ERROR "no srcs list in ${ANDROID_BP}")
endif()
string(REGEX MATCHALL "\"[^\"]+\"" quoted "${CMAKE_MATCH_1}")
set(listed "")
foreach(name IN LISTS quoted)
  string(REPLACE "\"" "" name "${name}")
  list(APPEND listed "${name}")
endforeach()
list(SORT listed)
set(expected ${SOURCES})
list(SORT expected)
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "Android.bp and CMakeLists.txt build different sources\n"
                      "  Android.bp: ${listed}\n  CMake:      ${expected}")
endif()
foreach(required "name: \"libzelq_platform\"" "shared_libs: \\[\"liblog\"\\]"
        "export_include_dirs: \\[\"include\"\\]" "version_script: \"cmake/exports.map\""
        "stl: \"libc\\+\\+_static\"" "compile_multilib: \"both\""
        # Where Soong reads it: the arm64 target's own linker flags.
        "arch: {[ \n]*arm64: {[ \n]*ldflags: \\[[^]]*\"-Wl,-z,max-page-size=16384\""
        "default_applicable_licenses: \\[\"libzelq_platform_license\"\\]"
        "license_kinds: \\[\"SPDX-license-identifier-Apache-2.0\"\\]"
        "license_text: \\[\"LICENSE\"\\]")
  if(NOT blueprint MATCHES "${required}")
    message(FATAL_ERROR "Android.bp lacks ${required}")
  endif()
endforeach()

# The compiler flags are CMake's: every C++ warning of cmake/warnings.cmake
# (-Werror stands for ZELQ_WERROR=ON) and every code-generation flag the
# library's target gets in CMakeLists.txt, among Android.bp's cflags and
# cppflags.
file(READ ${WARNINGS} warnings)
# The C-only ones do not apply: the library has no C source.
string(REGEX REPLACE "\\$<\\$<COMPILE_LANGUAGE:C>:[^>]*>" "" warnings "${warnings}")
file(READ ${CMAKE_LISTS} lists)
string(REGEX MATCH "target_compile_options\\(\\\${target} PRIVATE (-f[^)]*)\\)" ignored "${lists}")
separate_arguments(code_flags UNIX_COMMAND "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "-W[a-z0-9=-]+" warning_flags "${warnings}")
string(REGEX MATCH "cflags: \\[([^]]*)\\]" ignored "${blueprint}")
set(soong_flags "${CMAKE_MATCH_1}")
string(REGEX MATCH "cppflags: \\[([^]]*)\\]" ignored "${blueprint}")
string(APPEND soong_flags "${CMAKE_MATCH_1}")
list(LENGTH code_flags code_count)
if(code_count EQUAL 0)
  message(FATAL_ERROR "${CMAKE_LISTS}: the library's code-generation flags were not found")
endif()
foreach(flag IN LISTS warning_flags code_flags)
  if(NOT soong_flags MATCHES "\"${flag}\"")
    message(FATAL_ERROR "Android.bp's cflags and cppflags lack ${flag}, which CMake gives")
  endif()
endforeach()
message(STATUS "Android.bp: the sources, the declarations and CMake's flags")
