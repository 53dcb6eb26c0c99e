# Checks that Android.bp builds the same sources as CMakeLists.txt with the
# same compile flags, and declares the library's name, liblog, the export
# list, both ABIs (32-bit and 64-bit), no page size of its own (the
# product's decides), the static
# C++ runtime and the licence.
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
        "default_applicable_licenses: \\[\"libzelq_platform_license\"\\]"
        "license_kinds: \\[\"SPDX-license-identifier-Apache-2.0\"\\]"
        "license_text: \\[\"LICENSE\"\\]")
  if(NOT blueprint MATCHES "${required}")
    message(FATAL_ERROR "Android.bp lacks ${required}")
  endif()
endforeach()
if(blueprint MATCHES "max-page-size")
  message(FATAL_ERROR "Android.bp sets a page size, which the product's decides in the platform tree")
endif()

# The compiler flags are CMake's: every C++ warning of cmake/warnings.cmake
# (-Werror stands for ZELQ_WERROR=ON), and every flag that the library's
# target gets on Android in CMakeLists.txt: its target_compile_options
# outside the blocks for other systems (if(NOT ANDROID)), and the flags its
# visibility properties stand for. Each must be among Android.bp's cflags
# and cppflags.
file(READ ${WARNINGS} warnings)
# The C-only ones do not apply: the library has no C source.
string(REGEX REPLACE "\\$<\\$<COMPILE_LANGUAGE:C>:[^>]*>" "" warnings "${warnings}")
# zelq_add_library's lines, those of an if(NOT ANDROID) block left out.
file(STRINGS ${CMAKE_LISTS} lines)
set(on_android "")
set(inside FALSE)
set(skipping "")
foreach(line IN LISTS lines)
  if(line MATCHES "^function\\(zelq_add_library ")
    set(inside TRUE)
  elseif(inside AND line MATCHES "^endfunction\\(\\)")
    set(inside FALSE)
  elseif(inside AND skipping STREQUAL "" AND line MATCHES "^( *)if\\(NOT ANDROID\\)$")
    set(skipping "${CMAKE_MATCH_1}endif()")
  elseif(inside AND NOT skipping STREQUAL "" AND line STREQUAL skipping)
    set(skipping "")
  elseif(inside AND skipping STREQUAL "")
    string(APPEND on_android "${line}\n")
  endif()
endforeach()
if(on_android STREQUAL "" OR NOT skipping STREQUAL "")
  message(FATAL_ERROR "${CMAKE_LISTS}: zelq_add_library was not read to its end")
endif()
string(REGEX MATCHALL "target_compile_options\\(\\\${target} PRIVATE [^)]*\\)" calls "${on_android}")
set(code_flags "")
foreach(call IN LISTS calls)
  string(REGEX MATCHALL "[ \n]-[-a-z0-9=_]+" flags "${call}")
  list(TRANSFORM flags STRIP)
  list(APPEND code_flags ${flags})
endforeach()
if(on_android MATCHES "CXX_VISIBILITY_PRESET hidden")
  list(APPEND code_flags -fvisibility=hidden)
endif()
if(on_android MATCHES "VISIBILITY_INLINES_HIDDEN ON")
  list(APPEND code_flags -fvisibility-inlines-hidden)
endif()
string(REGEX MATCHALL "-W[a-z0-9=-]+" warning_flags "${warnings}")
string(REGEX MATCH "cflags: \\[([^]]*)\\]" ignored "${blueprint}")
set(soong_flags "${CMAKE_MATCH_1}")
string(REGEX MATCH "cppflags: \\[([^]]*)\\]" ignored "${blueprint}")
string(APPEND soong_flags "${CMAKE_MATCH_1}")
list(LENGTH code_flags code_count)
if(code_count LESS 3)
  message(FATAL_ERROR "${CMAKE_LISTS}: the library's code-generation flags were not found")
endif()
foreach(flag IN LISTS warning_flags code_flags)
  if(NOT soong_flags MATCHES "\"${flag}\"")
    message(FATAL_ERROR "Android.bp's cflags and cppflags lack ${flag}, which CMake gives")
  endif()
endforeach()
message(STATUS "Android.bp: the sources, the declarations and CMake's flags (${code_flags})")
