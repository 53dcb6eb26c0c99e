# The NDK's stub libraries (a real NDK's, or the stand-in's made by
# stub_libraries.cmake) hold what bionic's map files give an app, row by
# row: a symbol absent, or present with its version (or none) and its kind.
# Each row prints "ok stubs ..." or "FAILED stubs ...".
# Run as: cmake -DNDK=... -DREADELF=... -P check_stubs.cmake
cmake_minimum_required(VERSION 3.22)
set(lib_folder "${NDK}/toolchains/llvm/prebuilt/linux-x86_64/sysroot/usr/lib")
include(${CMAKE_CURRENT_LIST_DIR}/abis.cmake)

# ABI|API|library|symbol|what the stub has: "absent", or NAME[@VERSION] TYPE
set(rows
  # A node's version, and a variable.
  "armeabi-v7a|21|libc|memcpy|memcpy@LIBC FUNC"
  "x86_64|21|libc|__sF|__sF@LIBC OBJECT"
  # versioned=24: unversioned below 24, in its node from 24.
  "armeabi-v7a|21|libc|__aeabi_memcpy|__aeabi_memcpy FUNC"
  "armeabi-v7a|24|libc|__aeabi_memcpy|__aeabi_memcpy@LIBC_N FUNC"
  # An architecture tag.
  "arm64-v8a|24|libc|__aeabi_memcpy|absent"
  "x86|21|libdl|dl_unwind_find_exidx|absent"
  "armeabi-v7a|21|libdl|dl_unwind_find_exidx|dl_unwind_find_exidx@LIBC FUNC"
  # introduced=23.
  "armeabi-v7a|21|libc|__cxa_thread_atexit_impl|absent"
  "armeabi-v7a|23|libc|__cxa_thread_atexit_impl|__cxa_thread_atexit_impl@LIBC FUNC"
  # A node introduced on arm64 at 24 (LIBC_N), and introduced-arm=9.
  "arm64-v8a|21|libc|__fread_chk|absent"
  "arm64-v8a|24|libc|__fread_chk|__fread_chk@LIBC_N FUNC"
  "armeabi-v7a|21|libc|pthread_cond_timedwait_monotonic_np|pthread_cond_timedwait_monotonic_np@LIBC FUNC"
  "arm64-v8a|24|libc|pthread_cond_timedwait_monotonic_np|absent"
  # Not for apps: a private node, a platform node, apex and llndk, vndk.
  "armeabi-v7a|24|libc|__adddf3|absent"
  "x86_64|24|libc|__system_property_add|absent"
  "arm64-v8a|24|libc|malloc_backtrace|absent"
  "x86|21|liblog|android_name_to_log_id|absent"
  "x86|21|liblog|__android_log_print|__android_log_print@LIBLOG FUNC"
  # A function bionic lacks.
  "arm64-v8a|24|libc|pthread_cancel|absent"
  "armeabi-v7a|21|libm|sin|sin@LIBC FUNC")

set(failed 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 abi)
  list(GET fields 1 api)
  list(GET fields 2 library)
  list(GET fields 3 symbol)
  list(GET fields 4 expected)
  set(stub "${lib_folder}/${zelq_folder_${abi}}/${api}/${library}.so")
  set(found "")
  if(NOT EXISTS "${stub}")
    set(found "no stub ${stub}")
  else()
    execute_process(COMMAND "${READELF}" --dyn-syms -W "${stub}" OUTPUT_VARIABLE symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "\n +[0-9]+: [0-9a-f]+ +[0-9]+ ([A-Z]+) +[A-Z]+ +[A-Z]+ +[0-9]+ (${symbol}(@@?[A-Z0-9_]+)?)\n"
           line "${symbols}")
    if(line)
      string(REPLACE "@@" "@" name "${CMAKE_MATCH_2}")
      set(found "${name} ${CMAKE_MATCH_1}")
    else()
      set(found absent)
    endif()
  endif()
  if(found STREQUAL expected)
    message("ok stubs ${abi} API ${api} ${library} ${symbol}: ${expected}")
  else()
    message("FAILED stubs ${abi} API ${api} ${library} ${symbol}: ${found}, not ${expected}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed} stub rows failed")
endif()
