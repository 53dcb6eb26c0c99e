# Chooses what answers the library's __android_log_print/__android_log_vprint
# calls: the Android log library where one is found (the NDK's on Android,
# Debian's android-liblog-dev on a Linux host), otherwise a small sink of our
# own that writes logcat-style lines to standard error.
# The Android-ABI presets name an armel liblog inside this tree's
# build/third_party, where the project keeps what it downloads, and the
# project unpacks it there itself when it is missing; any other root is
# the user's to fill.
set(zelq_fetch_armel_liblog "bash ${PROJECT_SOURCE_DIR}/scripts/fetch-armel-liblog.sh")
string(FIND "${ZELQ_LIBLOG_ROOT}" "${PROJECT_SOURCE_DIR}/build/third_party/" zelq_in_downloads)
if(ZELQ_LIBLOG_ROOT AND NOT EXISTS "${ZELQ_LIBLOG_ROOT}" AND zelq_in_downloads EQUAL 0)
  message(STATUS "zelq_platform: unpacking the armel liblog into ${ZELQ_LIBLOG_ROOT}")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-armel-liblog.sh
                          "${ZELQ_LIBLOG_ROOT}" RESULT_VARIABLE zelq_fetch_status)
  if(NOT zelq_fetch_status EQUAL 0)
    message(FATAL_ERROR "ZELQ_LIBLOG_ROOT: the armel liblog could not be unpacked into "
                        "${ZELQ_LIBLOG_ROOT} (see above); once this works, configure again:\n"
                        "  ${zelq_fetch_armel_liblog} ${ZELQ_LIBLOG_ROOT}")
  endif()
endif()

# A root given is checked whatever the sink: a mistyped folder must not
# pass unnoticed because the fallback was asked for.
if(ZELQ_LIBLOG_ROOT AND NOT IS_DIRECTORY "${ZELQ_LIBLOG_ROOT}")
  message(FATAL_ERROR "ZELQ_LIBLOG_ROOT is \"${ZELQ_LIBLOG_ROOT}\", which does not exist; it "
                      "must be a folder holding an unpacked liblog (for the armel one: "
                      "${zelq_fetch_armel_liblog} FOLDER)")
endif()
if(ZELQ_LIBLOG_LIBRARY AND NOT EXISTS "${ZELQ_LIBLOG_LIBRARY}")
  message(FATAL_ERROR "ZELQ_LIBLOG_LIBRARY is \"${ZELQ_LIBLOG_LIBRARY}\", which does not exist; "
                      "it must name a liblog.so, or be left unset")
endif()
if(ZELQ_LIBLOG_LIBRARY AND IS_DIRECTORY "${ZELQ_LIBLOG_LIBRARY}")
  message(FATAL_ERROR "ZELQ_LIBLOG_LIBRARY is \"${ZELQ_LIBLOG_LIBRARY}\", which is a folder; it "
                      "must name a liblog.so, or be left unset")
endif()

# The ELF machine of this build's code (e_machine, as the file's bytes
# 18-19 show it), where the processor is one the project builds for.
set(zelq_elf_machines "x86_64=3e00" "AMD64=3e00" "aarch64=b700" "arm64=b700" "arm=2800"
                      "armv7-a=2800" "i686=0300" "i386=0300")
set(zelq_elf_machine "")
foreach(zelq_pair IN LISTS zelq_elf_machines)
  string(REPLACE "=" ";" zelq_pair "${zelq_pair}")
  list(GET zelq_pair 0 zelq_processor)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL zelq_processor)
    list(GET zelq_pair 1 zelq_elf_machine)
  endif()
endforeach()
# A liblog built for another machine fails only at link time, as a "file
# in wrong format": it is refused here, naming the file.
function(zelq_check_liblog_machine library)
  if(NOT zelq_elf_machine OR NOT EXISTS "${library}" OR IS_DIRECTORY "${library}")
    return()
  endif()
  file(READ "${library}" header LIMIT 20 HEX)
  string(SUBSTRING "${header}" 36 4 machine)
  if(header MATCHES "^7f454c46" AND NOT machine STREQUAL zelq_elf_machine)
    message(FATAL_ERROR "ZELQ_LIBLOG_LIBRARY is \"${library}\", which is built for another "
                        "machine (ELF machine ${machine}, this build's ${zelq_elf_machine}); it "
                        "must name a liblog.so of this target")
  endif()
endfunction()

# find_library and find_path keep what they found in the cache and never
# look again. A reconfigure that asks for another sink or root must give
# what a fresh tree would, so what was found for another request is
# forgotten; a library the user set by hand (one that no search found) is
# kept, as a fresh tree keeps it.
set(zelq_liblog_request "${ZELQ_LOG_SINK}|${ZELQ_LIBLOG_ROOT}")
if(DEFINED ZELQ_LIBLOG_REQUEST AND NOT ZELQ_LIBLOG_REQUEST STREQUAL zelq_liblog_request)
  if("${ZELQ_LIBLOG_LIBRARY}" STREQUAL "${ZELQ_LIBLOG_FOUND_LIBRARY}")
    unset(ZELQ_LIBLOG_LIBRARY CACHE)
  endif()
  unset(ZELQ_LIBLOG_INCLUDE_DIR CACHE)
endif()

if(NOT ZELQ_LOG_SINK STREQUAL "fallback")
  set(zelq_liblog_before_search "${ZELQ_LIBLOG_LIBRARY}")
  if(ANDROID)
    find_library(ZELQ_LIBLOG_LIBRARY log)
    set(ZELQ_LIBLOG_INCLUDE_DIR "")
  elseif(ZELQ_LIBLOG_ROOT)
    # A root given is the only place looked in: a liblog from elsewhere
    # would build against the wrong library without a word.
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
  # Only what a search found; one set by hand before it is the user's.
  if(NOT zelq_liblog_before_search)
    set(ZELQ_LIBLOG_FOUND_LIBRARY "${ZELQ_LIBLOG_LIBRARY}" CACHE INTERNAL "")
  endif()
  zelq_check_liblog_machine("${ZELQ_LIBLOG_LIBRARY}")
endif()
set(ZELQ_LIBLOG_REQUEST "${zelq_liblog_request}" CACHE INTERNAL "")

# The sink asked for decides before anything cached: a fallback build has
# no liblog, whatever an earlier configure found.
if(NOT ZELQ_LOG_SINK STREQUAL "fallback" AND ZELQ_LIBLOG_LIBRARY
   AND (ANDROID OR ZELQ_LIBLOG_INCLUDE_DIR))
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
elseif(CMAKE_CROSSCOMPILING)
  # A target build is meant for a device, whose records belong in its
  # system log: losing them to standard error must not pass unnoticed.
  set(ZELQ_CHOSEN_LOG_SINK fallback)
  message(WARNING "zelq_platform: no Android log library (liblog) was found for this target, so "
                  "the library writes its system-log records to standard error instead. Set "
                  "ZELQ_LIBLOG_ROOT to a folder holding an unpacked liblog (for the armel one: "
                  "${zelq_fetch_armel_liblog} FOLDER), or ZELQ_LOG_SINK=fallback to choose "
                  "standard error and silence this warning.")
else()
  set(ZELQ_CHOSEN_LOG_SINK fallback)
  message(STATUS "zelq_platform: system log sink: fallback (standard error; no liblog found)")
endif()

# Off Android, liblog is an imported target, zelq::liblog, so that CMake
# follows it from the library to every program linked against it (a
# parent project's or an installed package's client): their linker must
# find the library's own needs, and a liblog outside its default path (an
# unpacked or a multiarch one) is found only where CMake names its folder.
# The installed package defines the same target (zelq_platformConfig.cmake).
# On Android the NDK's linker finds liblog in its sysroot by name.
if(ZELQ_HAVE_LIBLOG AND NOT ANDROID AND NOT TARGET zelq::liblog)
  add_library(zelq::liblog SHARED IMPORTED)
  set_target_properties(zelq::liblog PROPERTIES IMPORTED_LOCATION "${ZELQ_LIBLOG_LIBRARY}")
  if(ZELQ_LIBLOG_INCLUDE_DIR)
    set_target_properties(zelq::liblog PROPERTIES
                          INTERFACE_INCLUDE_DIRECTORIES "${ZELQ_LIBLOG_INCLUDE_DIR}")
  endif()
endif()

# Where the loader finds liblog. README.md's "Load-time dependencies" says
# which RUNPATH the library gets. An unpacked liblog (ZELQ_LIBLOG_ROOT)
# gives it none. The programs built in this tree then find liblog through
# a DT_RPATH of their own. The loader applies a DT_RPATH to the library's
# needs too, which it does not for a RUNPATH. No program of ours is
# installed, so nothing outside the build keeps that path.
# ZELQ_LIBLOG_DIR is liblog's folder, for the tests.
set(ZELQ_LIBLOG_RUNPATH "")
set(ZELQ_LIBLOG_DIR "")
if(ZELQ_HAVE_LIBLOG AND NOT ANDROID)
  get_filename_component(ZELQ_LIBLOG_DIR "${ZELQ_LIBLOG_LIBRARY}" DIRECTORY)
  # In a sysroot build the folder is found under the sysroot; on the target
  # it is the same folder without it.
  set(zelq_liblog_dir_on_target "${ZELQ_LIBLOG_DIR}")
  if(CMAKE_SYSROOT)
    string(LENGTH "${CMAKE_SYSROOT}" zelq_sysroot_length)
    string(SUBSTRING "${ZELQ_LIBLOG_DIR}" 0 ${zelq_sysroot_length} zelq_dir_start)
    if(zelq_dir_start STREQUAL CMAKE_SYSROOT)
      string(SUBSTRING "${ZELQ_LIBLOG_DIR}" ${zelq_sysroot_length} -1 zelq_liblog_dir_on_target)
    endif()
  endif()
  if(zelq_liblog_dir_on_target MATCHES "^/usr/lib/([^/]+/)?android$")
    set(ZELQ_LIBLOG_RUNPATH "${zelq_liblog_dir_on_target}")
  else()
    list(APPEND CMAKE_BUILD_RPATH "${ZELQ_LIBLOG_DIR}")
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--disable-new-dtags>")
  endif()
endif()

# Off Android, liblog is Debian's port, which writes each record to
# standard error and reports success even when that write fails: the
# library, its tests and its benchmark each need to know.
if(ZELQ_HAVE_LIBLOG AND NOT ANDROID)
  set(ZELQ_LIBLOG_HIDES_WRITE_ERRORS 1)
else()
  set(ZELQ_LIBLOG_HIDES_WRITE_ERRORS 0)
endif()

# Links `target` against the liblog found above, with its headers.
function(zelq_link_liblog target)
  if(ANDROID)
    target_link_libraries(${target} PRIVATE log)
  else()
    target_link_libraries(${target} PRIVATE zelq::liblog)
  endif()
endfunction()

# Builds the library `target` over the given sink ("liblog" or "fallback").
# Every variant is named libzelq_platform.so, so each gets its own folder.
function(zelq_use_log_sink target sink)
  if(sink STREQUAL "liblog")
    zelq_link_liblog(${target})
    if(ZELQ_LIBLOG_RUNPATH)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ZELQ_LIBLOG_RUNPATH}")
    endif()
    # On Android the library decides it itself (src/diagnostics/log.cpp).
    if(NOT ANDROID)
      target_compile_definitions(${target} PRIVATE
                                 ZELQ_SYSTEM_LOG_HIDES_WRITE_ERRORS=${ZELQ_LIBLOG_HIDES_WRITE_ERRORS})
    endif()
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/diagnostics/fallback/fallback_log.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/diagnostics/fallback)
  endif()
endfunction()
