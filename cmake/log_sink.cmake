# Chooses what answers the library's __android_log_print/__android_log_vprint
# calls: the Android log library where one is found (the NDK's on Android,
# Debian's android-liblog-dev on a Linux host), otherwise a small sink of our
# own that writes logcat-style lines to standard error.
# The armel liblog that the ARM presets name lives in the build folder, and
# the project unpacks it itself; any other root is the user's to fill.
set(zelq_armel_liblog_root "${PROJECT_SOURCE_DIR}/build/third_party/liblog-armel")
set(zelq_fetch_armel_liblog "bash ${PROJECT_SOURCE_DIR}/scripts/fetch-armel-liblog.sh")

if(ZELQ_LIBLOG_ROOT AND NOT EXISTS "${ZELQ_LIBLOG_ROOT}"
   AND ZELQ_LIBLOG_ROOT STREQUAL zelq_armel_liblog_root)
  message(STATUS "zelq_platform: unpacking the armel liblog into ${ZELQ_LIBLOG_ROOT}")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-armel-liblog.sh
                          "${ZELQ_LIBLOG_ROOT}" RESULT_VARIABLE zelq_fetch_status)
  if(NOT zelq_fetch_status EQUAL 0)
    message(FATAL_ERROR "ZELQ_LIBLOG_ROOT: the armel liblog could not be unpacked into "
                        "${ZELQ_LIBLOG_ROOT} (see above); once this works, configure again:\n"
                        "  ${zelq_fetch_armel_liblog}")
  endif()
endif()

if(NOT ZELQ_LOG_SINK STREQUAL "fallback")
  if(ANDROID)
    find_library(ZELQ_LIBLOG_LIBRARY log)
    set(ZELQ_LIBLOG_INCLUDE_DIR "")
  elseif(ZELQ_LIBLOG_ROOT)
    # A root given is the only place looked in: a liblog from elsewhere
    # would build against the wrong library without a word.
    if(NOT IS_DIRECTORY "${ZELQ_LIBLOG_ROOT}")
      message(FATAL_ERROR "ZELQ_LIBLOG_ROOT is \"${ZELQ_LIBLOG_ROOT}\", which does not exist; it "
                          "must be a folder holding an unpacked liblog (for the armel one: "
                          "${zelq_fetch_armel_liblog} FOLDER)")
    endif()
    find_path(ZELQ_LIBLOG_INCLUDE_DIR android/log.h PATHS "${ZELQ_LIBLOG_ROOT}/usr/include/android"
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_library(ZELQ_LIBLOG_LIBRARY log
                 PATHS "${ZELQ_LIBLOG_ROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android"
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ZELQ_LIBLOG_INCLUDE_DIR OR NOT ZELQ_LIBLOG_LIBRARY)
      message(FATAL_ERROR "ZELQ_LIBLOG_ROOT is \"${ZELQ_LIBLOG_ROOT}\", which holds no liblog; it "
                          "must hold usr/include/android/android/log.h and "
                          "usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android/liblog.so")
    endif()
  else()
    find_path(ZELQ_LIBLOG_INCLUDE_DIR android/log.h PATH_SUFFIXES android)
    find_library(ZELQ_LIBLOG_LIBRARY log PATH_SUFFIXES android)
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

# Links `target` against the liblog found above, with its headers.
function(zelq_link_liblog target)
  target_link_libraries(${target} PRIVATE ${ZELQ_LIBLOG_LIBRARY})
  if(ZELQ_LIBLOG_INCLUDE_DIR)
    target_include_directories(${target} SYSTEM PRIVATE ${ZELQ_LIBLOG_INCLUDE_DIR})
  endif()
endfunction()

# Builds the library `target` over the given sink ("liblog" or "fallback").
# Every variant is named libzelq_platform.so, so each gets its own folder.
function(zelq_use_log_sink target sink)
  if(sink STREQUAL "liblog")
    zelq_link_liblog(${target})
    # Off Android, liblog is Debian's port, which writes each record to
    # standard error and reports success even when that write fails.
    if(NOT ANDROID)
      target_compile_definitions(${target} PRIVATE ZELQ_SYSTEM_LOG_HIDES_WRITE_ERRORS=1)
    endif()
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/diagnostics/fallback/fallback_log.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/diagnostics/fallback)
  endif()
endfunction()
