# Checks that Android.bp builds the same sources as CMakeLists.txt, and
# declares the library's name, liblog, the export list, both ABIs (32-bit
# and 64-bit), 16 KB pages for arm64, the static C++ runtime and the
# licence.
# Run as: cmake -DANDROID_BP=... -DSOURCES="a;b" -P check_android_bp.cmake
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
