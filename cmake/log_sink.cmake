# Chooses what answers the library's __android_log_print/__android_log_vprint
# calls: the Android log library where one is found (the NDK's on Android,
# Debian's android-liblog-dev on a Linux host), otherwise a small sink of our
# own that writes logcat-style lines to standard error.
set(ZELQ_LOG_SINK "auto" CACHE STRING "System log sink: auto, liblog or fallback")
set_property(CACHE ZELQ_LOG_SINK PROPERTY STRINGS auto liblog fallback)
if(NOT ZELQ_LOG_SINK MATCHES "^(auto|liblog|fallback)$")
  message(FATAL_ERROR "ZELQ_LOG_SINK is \"${ZELQ_LOG_SINK}\"; it must be auto (liblog where one "
                      "is found, else the fallback), liblog or fallback")
endif()
set(ZELQ_LIBLOG_ROOT "" CACHE PATH "Folder holding an unpacked liblog (usr/include/android, usr/lib/<triplet>/android)")

if(NOT ZELQ_LOG_SINK STREQUAL "fallback")
  if(ANDROID)
    find_library(ZELQ_LIBLOG_LIBRARY log)
    set(ZELQ_LIBLOG_INCLUDE_DIR "")
  else()
    set(zelq_liblog_hints "")
    if(ZELQ_LIBLOG_ROOT)
      list(APPEND zelq_liblog_hints "${ZELQ_LIBLOG_ROOT}/usr")
    endif()
    find_path(ZELQ_LIBLOG_INCLUDE_DIR android/log.h
      HINTS ${zelq_liblog_hints} PATH_SUFFIXES include/android android)
    find_library(ZELQ_LIBLOG_LIBRARY log
      HINTS ${zelq_liblog_hints}
      PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/android android)
  endif()
endif()

if(ZELQ_LIBLOG_LIBRARY AND (ANDROID OR ZELQ_LIBLOG_INCLUDE_DIR))
  set(ZELQ_HAVE_LIBLOG TRUE)
else()
  set(ZELQ_HAVE_LIBLOG FALSE)
endif()

if(ZELQ_LOG_SINK STREQUAL "liblog" AND NOT ZELQ_HAVE_LIBLOG)
  message(FATAL_ERROR "ZELQ_LOG_SINK=liblog, but no Android log library was found "
                      "(install android-liblog-dev or set ZELQ_LIBLOG_ROOT)")
endif()

if(ZELQ_HAVE_LIBLOG)
  set(ZELQ_CHOSEN_LOG_SINK liblog)
  message(STATUS "zelq_platform: system log sink: liblog (${ZELQ_LIBLOG_LIBRARY})")
elseif(ZELQ_LOG_SINK STREQUAL "fallback")
  set(ZELQ_CHOSEN_LOG_SINK fallback)
  message(STATUS "zelq_platform: system log sink: fallback (standard error), as asked")
else()
  set(ZELQ_CHOSEN_LOG_SINK fallback)
  message(STATUS "zelq_platform: system log sink: fallback (standard error; no liblog found)")
endif()

# Builds the library `target` over the given sink ("liblog" or "fallback").
# Every variant is named libzelq_platform.so, so each gets its own folder.
function(zelq_use_log_sink target sink)
  if(sink STREQUAL "liblog")
    target_link_libraries(${target} PRIVATE ${ZELQ_LIBLOG_LIBRARY})
    if(ZELQ_LIBLOG_INCLUDE_DIR)
      target_include_directories(${target} SYSTEM PRIVATE ${ZELQ_LIBLOG_INCLUDE_DIR})
    endif()
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/diagnostics/fallback_log.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/diagnostics/fallback)
  endif()
endfunction()
