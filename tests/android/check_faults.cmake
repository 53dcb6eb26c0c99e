# Shows that the artefact checks (check_artefact.cmake) catch what they
# look for: a small library with the 20 exports, built by the NDK's clang
# as the library is, passes every row; each fault below, built into it on
# purpose, fails the rows named beside it and no other ("link": the NDK's
# link itself refuses it). Prints "ok fault NAME: caught by ROW" or "FAILED fault
# NAME: ..." for each, and fails if any fault went uncaught.
#
# Run as: cmake -DNDK=... -DAPI=21 -DREADELF=... -DEXPORTS_MAP=... -DWORK_DIR=...
#   -P check_faults.cmake
cmake_minimum_required(VERSION 3.22)
set(toolchain_root "${NDK}/toolchains/llvm/prebuilt/linux-x86_64")
set(sysroot "${toolchain_root}/sysroot")

# fault|ABI|compile flags|link flags|row
set(faults
  "none|armeabi-v7a|||"
  "none|arm64-v8a|||"
  "none|x86|||"
  "none|x86_64|||"
  "api_23_call|armeabi-v7a|-DZELQ_FAULT_CALL=__cxa_thread_atexit_impl||link"
  "api_23_import|armeabi-v7a|-DZELQ_FAULT_CALL=__cxa_thread_atexit_impl|-Wl,--unresolved-symbols=ignore-all|imports_resolved"
  "call_bionic_lacks|arm64-v8a|-DZELQ_FAULT_CALL=pthread_cancel||link"
  "import_bionic_lacks|arm64-v8a|-DZELQ_FAULT_CALL=pthread_cancel|-Wl,--unresolved-symbols=ignore-all|imports_resolved"
  "runpath|arm64-v8a||-Wl,-rpath,/data/local/tmp|runpath"
  "gnu_hash_only|armeabi-v7a||-Wl,--hash-style=gnu|hash"
  "4k_pages|arm64-v8a||-Wl,-z,max-page-size=4096|page_size"
  "arm_code|armeabi-v7a|-marm||machine"
  "text_relocations|x86|-fno-pic|-Wl,-z,notext|textrel"
  "lazy_binding|x86_64||-Wl,-z,lazy|bind_now"
  "no_relro|arm64-v8a||-Wl,-z,norelro|relro"
  "executable_stack|x86||-Wl,-z,execstack|stack"
  "other_soname|x86_64||-Wl,-soname,libother.so|soname"
  "needs_other_library|x86_64||-Wl,--no-as-needed @WORK_DIR@/libother.so|needed,imports_resolved"
  "extra_export|arm64-v8a|-DZELQ_FAULT_EXTRA_EXPORT||exports"
  "no_start_files|arm64-v8a||-nostartfiles|android_ident"
  "no_unwind_tables|x86_64|-fno-unwind-tables -fno-asynchronous-unwind-tables||unwind"
  "cantunwind_arm|armeabi-v7a|-fno-unwind-tables -fno-asynchronous-unwind-tables||unwind"
  "weak_import|x86_64|-DZELQ_FAULT_WEAK_CALL=missing_function||imports_resolved"
  "4k_pages_x86_64|x86_64||-Wl,-z,max-page-size=4096|page_size"
  "ident_of_api_23|armeabi-v7a|--target=armv7a-linux-androideabi23|-Wl,--hash-style=both|android_ident"
  "no_neon|armeabi-v7a|-mfpu=vfpv3-d16||machine"
  "import_of_another_version|arm64-v8a||-L@WORK_DIR@/versioned|imports_resolved")

include(${CMAKE_CURRENT_LIST_DIR}/abis.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/verdicts.cmake)
set(flags_armeabi-v7a -march=armv7-a -mthumb)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(exports zelq_disable_runtime_log zelq_enable_runtime_log zelq_get_current_timestamp
            zelq_get_elapsed_microseconds zelq_get_elapsed_milliseconds
            zelq_get_millisecond_difference zelq_memcpy zelq_memset zelq_platform_log zelq_printf
            zelq_queryScreenDims zelq_sem_acquire zelq_sem_create zelq_sem_delete
            zelq_sem_getvalue zelq_sem_release zelq_snprintf zelq_strcmp zelq_thread_create
            zelq_thread_destroy)
set(source "#include <stdio.h>\n#include <string.h>\n")
string(APPEND source "#ifdef ZELQ_FAULT_CALL\nextern int ZELQ_FAULT_CALL(void);\n"
                     "int fixture_fault(void) { return ZELQ_FAULT_CALL(); }\n#endif\n"
                     "#ifdef ZELQ_FAULT_EXTRA_EXPORT\nint zelq_extra(void) { return 0; }\n#endif\n"
                     "#ifdef ZELQ_FAULT_WEAK_CALL\n"
                     "extern int ZELQ_FAULT_WEAK_CALL(void) __attribute__((weak));\n"
                     "int fixture_weak(void) { return ZELQ_FAULT_WEAK_CALL ? ZELQ_FAULT_WEAK_CALL() : 0; }\n"
                     "#endif\n")
foreach(name IN LISTS exports)
  string(APPEND source "int ${name}(const char *text) { return puts(text) + (int)strlen(text); }\n")
endforeach()
file(WRITE "${WORK_DIR}/fixture.c" "${source}")
# A library that is none of the four an app's library may need.
file(WRITE "${WORK_DIR}/other.c" "int other(void) { return 0; }\n")
execute_process(COMMAND "${toolchain_root}/bin/clang" --target=x86_64-linux-android${API}
                        "--sysroot=${sysroot}" -no-canonical-prefixes -fuse-ld=lld
                        -rtlib=compiler-rt -shared -o "${WORK_DIR}/libother.so"
                        "${WORK_DIR}/other.c" COMMAND_ERROR_IS_FATAL ANY)
# A C library whose functions carry another version than the stubs give
# them (LIBC_O, where they are LIBC): what the fixture and the start-up
# objects import.
file(MAKE_DIRECTORY "${WORK_DIR}/versioned")
file(WRITE "${WORK_DIR}/versioned/libc.c"
     "int puts(const char *t) { return t != 0; }\n"
     "unsigned long strlen(const char *t) { return t != 0; }\n"
     "int __cxa_atexit(void (*f)(void *), void *a, void *d) { return f == 0 && a == d; }\n"
     "void __cxa_finalize(void *d) { (void)d; }\n")
file(WRITE "${WORK_DIR}/versioned/libc.map" "LIBC_O {\n  global: *;\n};\n")
execute_process(COMMAND "${toolchain_root}/bin/clang" --target=aarch64-linux-android${API}
                        "--sysroot=${sysroot}" -no-canonical-prefixes -fuse-ld=lld -nostdlib
                        -fno-builtin -shared -Wl,-soname,libc.so
                        "-Wl,--version-script,${WORK_DIR}/versioned/libc.map"
                        -o "${WORK_DIR}/versioned/libc.so" "${WORK_DIR}/versioned/libc.c"
                COMMAND_ERROR_IS_FATAL ANY)

set(uncaught "")
set(rows machine needed soname textrel hash bind_now relro stack runpath exports imports_resolved
         page_size android_ident unwind)
foreach(fault_line IN LISTS faults)
  string(REPLACE "|" ";" fields "${fault_line}")
  list(GET fields 0 fault)
  list(GET fields 1 abi)
  list(GET fields 2 compile_flags)
  list(GET fields 3 link_flags)
  list(GET fields 4 row)
  string(REPLACE "," ";" row "${row}")
  separate_arguments(compile_flags UNIX_COMMAND "${compile_flags}")
  string(REPLACE "@WORK_DIR@" "${WORK_DIR}" link_flags "${link_flags}")
  separate_arguments(link_flags UNIX_COMMAND "${link_flags}")
  set(library "${WORK_DIR}/${fault}-${abi}/libzelq_platform.so")
  file(MAKE_DIRECTORY "${WORK_DIR}/${fault}-${abi}")
  # The flags the NDK's toolchain file gives a library (android.toolchain.cmake).
  execute_process(COMMAND "${toolchain_root}/bin/clang" --target=${zelq_target_${abi}}${API}
                          "--sysroot=${sysroot}" -no-canonical-prefixes -fuse-ld=lld
                          -rtlib=compiler-rt -funwind-tables -fstack-protector-strong -fPIC
                          -O2 ${flags_${abi}} ${compile_flags} -shared -Wl,--no-undefined -Wl,--build-id=sha1
                          -Wl,-z,max-page-size=16384 -Wl,-soname,libzelq_platform.so
                          "-Wl,--version-script,${EXPORTS_MAP}" ${link_flags}
                          -o "${library}" "${WORK_DIR}/fixture.c"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(row STREQUAL "link")
    if(status EQUAL 0)
      message("FAILED fault ${fault}: the NDK's link took it:\n${out}")
      list(APPEND uncaught ${fault})
    else()
      string(REGEX MATCH "undefined symbol: [^\n]+" refusal "${out}")
      message("ok fault ${fault}: caught by the link (${refusal})")
    endif()
    continue()
  endif()
  if(NOT status EQUAL 0)
    message("FAILED fault ${fault}: the fixture did not build:\n${out}")
    list(APPEND uncaught ${fault})
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DLIBRARY=${library} -DABI=${abi} -DAPI=${API}
                          -DSTUBS=${sysroot}/usr/lib/${zelq_folder_${abi}}/${API} -DREADELF=${READELF}
                          "-DROWS=${rows}" -P ${CMAKE_CURRENT_LIST_DIR}/check_artefact.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(label "fault ${fault}")
  if(fault STREQUAL "none")
    set(label "fault none (${abi})")
  endif()
  zelq_fault_verdict("${label}" ${fault} "${row}" "${out}" "[^ ]+ " uncaught)
endforeach()
# The imports table, read for the sound arm64-v8a fixture: its own imports
# pass; an import more, one fewer, or one of another version fails the
# row; a compiler runtime routine more or fewer is reported and passes.
# table case|the change to the fixture's own imports|caught (fails) or passes
set(library "${WORK_DIR}/none-arm64-v8a/libzelq_platform.so")
execute_process(COMMAND "${READELF}" --dyn-syms -W "${library}" OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL " UND ([^ \n]+)" own_imports "${symbols}")
list(TRANSFORM own_imports REPLACE "^ UND " "")
list(TRANSFORM own_imports REPLACE "@@" "@")
list(FILTER own_imports EXCLUDE REGEX "^$")
set(table_cases "own imports||passes" "an import more|+malloc@LIBC|fails"
                "an import fewer|-puts@LIBC|fails" "another version|~puts@LIBC_N|fails"
                "a runtime routine more|+__udivdi3|passes"
                "a runtime routine and an import more|+__udivdi3,+free@LIBC|fails")
foreach(table_case IN LISTS table_cases)
  string(REPLACE "|" ";" fields "${table_case}")
  list(GET fields 0 name)
  list(GET fields 1 changes)
  list(GET fields 2 expected)
  set(table ${own_imports})
  string(REPLACE "," ";" changes "${changes}")
  foreach(change IN LISTS changes)
    string(SUBSTRING "${change}" 0 1 kind)
    string(SUBSTRING "${change}" 1 -1 import)
    if(kind STREQUAL "+")
      list(APPEND table "${import}")
    elseif(kind STREQUAL "-")
      list(REMOVE_ITEM table "${import}")
    else()
      string(REGEX REPLACE "@.*" "" bare "${import}")
      list(FILTER table EXCLUDE REGEX "^${bare}@")
      list(APPEND table "${import}")
    endif()
  endforeach()
  list(JOIN table "\n" text)
  file(WRITE "${WORK_DIR}/table.txt" "# a table case\n${text}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DLIBRARY=${library} -DABI=arm64-v8a -DAPI=${API}
                          -DIMPORTS=${WORK_DIR}/table.txt -DREADELF=${READELF} -DROWS=imports_table
                          "-DNDK_DESCRIPTION=the table case's NDK"
                          -P ${CMAKE_CURRENT_LIST_DIR}/check_artefact.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(result passes)
  if(NOT status EQUAL 0)
    set(result fails)
  endif()
  if(result STREQUAL expected)
    message("ok imports table ${name}: ${result}")
  else()
    string(REGEX REPLACE "\n" "\n  " out "  ${out}")
    message("FAILED imports table ${name}: the row ${result}, expected it ${expected}\n${out}")
    list(APPEND uncaught "table ${name}")
  endif()
endforeach()

if(uncaught)
  message(FATAL_ERROR "faults the checks did not catch as expected: ${uncaught}")
endif()
