# Every dynamic import of LIBRARY must have a row in TABLE, and no row may
# name a bionic API level above the lowest ANDROID_PLATFORM of PRESETS (the
# Android builds' CMakePresets.json): a function bionic declares only from a
# later level does not compile there.
# Run as: cmake -DLIBRARY=... -DNM=... -DTABLE=... -DPRESETS=... -P check_bionic_imports.cmake
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not list the imports of ${LIBRARY}")
endif()

# The lowest platform level of the presets.
file(READ ${PRESETS} presets)
string(JSON count LENGTH "${presets}" configurePresets)
set(platform "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON value ERROR_VARIABLE missing GET "${presets}" configurePresets ${index}
         cacheVariables ANDROID_PLATFORM)
  if(NOT missing AND value MATCHES "^android-([0-9]+)$")
    if(platform STREQUAL "" OR CMAKE_MATCH_1 LESS platform)
      set(platform ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
if(platform STREQUAL "")
  message(FATAL_ERROR "${PRESETS}: no preset sets ANDROID_PLATFORM to android-N")
endif()

set(problems "")
file(STRINGS ${TABLE} rows REGEX "^[^#]")
set(known "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([^ ]+) .* ([^ ]+)$" matched "${row}")
  if(NOT matched)
    string(APPEND problems "\n  a row not of the form \"import  function  level\": ${row}")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set(level ${CMAKE_MATCH_2})
  list(APPEND known ${name})
  if(level MATCHES "^[0-9]+$")
    if(level GREATER platform)
      string(APPEND problems "\n  ${name}: bionic declares it from API ${level}, the presets "
                             "build for ${platform}")
    endif()
  elseif(NOT level STREQUAL "all" AND NOT level STREQUAL "none")
    string(APPEND problems "\n  ${name}: the level ${level} is not a number, \"all\" or \"none\"")
  endif()
endforeach()

# Undefined ("U") and weak undefined ("w", "v") symbols alike.
string(REGEX MATCHALL "[Uvw] [^\n]+" imports "${listing}")
set(checked 0)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^[Uvw] ([^@]+).*" "\\1" name "${import}")
  math(EXPR checked "${checked} + 1")
  if(NOT name IN_LIST known)
    string(APPEND problems "\n  ${name} is imported and has no row in ${TABLE}")
  endif()
endforeach()
if(checked EQUAL 0)
  string(APPEND problems "\n  no import found: the listing was not read")
endif()

if(problems)
  message(FATAL_ERROR "${LIBRARY}:${problems}")
endif()
message(STATUS "${LIBRARY}: ${checked} imports, each with a row at or below API ${platform}")
