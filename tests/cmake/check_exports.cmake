# Checks that LIBRARY defines exactly the library's 20 functions in its
# dynamic symbol table, carries the SONAME libzelq_platform.so, and loads
# nothing but the C library and the log library, and on ARM glibc the
# loader (sanitizer builds add their runtimes, so SANITIZE skips that
# check).
# Run as: cmake -DLIBRARY=... -DNM=... -DREADELF=... -P check_exports.cmake
set(expected
  zelq_disable_runtime_log zelq_enable_runtime_log zelq_get_current_timestamp
  zelq_get_elapsed_microseconds zelq_get_elapsed_milliseconds
  zelq_get_millisecond_difference zelq_memcpy zelq_memset zelq_platform_log zelq_printf
  zelq_queryScreenDims zelq_sem_acquire zelq_sem_create zelq_sem_delete zelq_sem_getvalue
  zelq_sem_release zelq_snprintf zelq_strcmp zelq_thread_create zelq_thread_destroy)

execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${symbols}")
set(exported "")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  list(APPEND exported "${name}")
endforeach()
list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ\n  expected: ${expected}\n  exported: ${exported}")
endif()

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libzelq_platform\\.so\\]")
  message(FATAL_ERROR "SONAME is not libzelq_platform.so:\n${dynamic}")
endif()
if(NOT SANITIZE)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed_lines "${dynamic}")
  foreach(needed IN LISTS needed_lines)
    string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" needed "${needed}")
    # glibc's ARM stack protector reads its guard from the loader
    # (__stack_chk_guard in ld-linux.so.3, ld-linux-armhf.so.3 or
    # ld-linux-aarch64.so.1), which is then named too.
    if(NOT needed MATCHES "^(libc\\.so(\\.[0-9]+)?|liblog\\.so(\\.[0-9]+)?|ld-linux(-armhf)?\\.so\\.3|ld-linux-aarch64\\.so\\.1)$")
      message(FATAL_ERROR "the library loads ${needed}, which it does not need")
    endif()
  endforeach()
endif()
message(STATUS "${LIBRARY}: 20 exports, SONAME libzelq_platform.so")
