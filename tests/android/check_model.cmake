# Holds the stand-in's model of bionic's headers (sysroot/include beside
# this file) to the facts it is written from, row by row:
# - declarations: every function and variable that the headers declare for
#   an ABI and API level (the stand-in's 21, 23 and 24) is defined by that
#   level's stub libraries, which hold what the map files give an app
#   there, in its version node;
# - sizes: the sizes, alignments and offsets that the ABIs fix, as static
#   assertions compiled for each ABI (the table below).
# Then each break that the rows look for is made on purpose, and the rows
# must catch it: a declaration one level too low (sigtimedwait, API 23,
# declared for 21) and a wrong size (sem_t's).
# Prints "ok model ..." or "FAILED model ..." for each row.
# Run as: cmake -DNDK=... -DREADELF=... -DWORK_DIR=... -P check_model.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/abis.cmake)
set(toolchain_root "${NDK}/toolchains/llvm/prebuilt/linux-x86_64")
set(sysroot "${toolchain_root}/sysroot")
set(model "${CMAKE_CURRENT_LIST_DIR}/sysroot/include")
set(levels 21 23 24)

# expression|value on the 32-bit ABIs|value on the 64-bit ABIs
set(abi_facts
  "sizeof(long)|4|8"
  "sizeof(time_t)|4|8"
  "sizeof(off_t)|4|8"
  "sizeof(pthread_t)|4|8"
  "sizeof(sigset_t)|4|8"
  "sizeof(sem_t)|4|16"
  "_Alignof(sem_t)|4|4"
  "sizeof(siginfo_t)|128|128"
  "offsetof(siginfo_t, si_code)|8|8"
  "offsetof(siginfo_t, si_pid)|12|16"
  "offsetof(siginfo_t, si_uid)|16|20"
  "sizeof(pthread_attr_t)|24|56"
  "sizeof(pthread_mutex_t)|4|40"
  "sizeof(pthread_cond_t)|4|48"
  "sizeof(struct timespec)|8|16"
  "sizeof(FILE)|84|152"
  "sizeof(mbstate_t)|4|8"
  "sizeof(struct fb_var_screeninfo)|160|160"
  "sizeof(struct fb_fix_screeninfo)|68|80")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# One source that includes every header of the model.
file(GLOB_RECURSE headers RELATIVE "${model}" "${model}/*.h")
list(SORT headers)
set(all_headers "")
foreach(header IN LISTS headers)
  string(APPEND all_headers "#include <${header}>\n")
endforeach()
file(WRITE "${WORK_DIR}/all.c" "${all_headers}")

set(failed 0)
function(zelq_report ok label detail)
  if(ok)
    message("ok model ${label}")
  else()
    message("FAILED model ${label}: ${detail}")
    math(EXPR count "${failed} + 1")
    set(failed ${count} PARENT_SCOPE)
  endif()
endfunction()

# zelq_undefined_declarations(ABI API SOURCE RESULT): the names that SOURCE
# declares (through the headers it includes) and that no stub library of
# the level defines; "!" and the compiler's output where it did not compile.
function(zelq_undefined_declarations abi api source result)
  execute_process(COMMAND "${toolchain_root}/bin/clang" --target=${zelq_target_${abi}}${api}
                          "--sysroot=${sysroot}" -no-canonical-prefixes -fsyntax-only -O2
                          -D_FORTIFY_SOURCE=2 -fno-color-diagnostics -Xclang -ast-dump "${source}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    set(${result} "!${errors}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCHALL
         "\n[|`]-(FunctionDecl|VarDecl) 0x[0-9a-f]+ (prev 0x[0-9a-f]+ )?<[^\n]*> [^ \n]+ ((implicit|used|referenced|invalid) )*[A-Za-z_][A-Za-z_0-9]* '"
         declarations "${dump}")
  set(names "")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "([A-Za-z_][A-Za-z_0-9]*) '$" ignored "${declaration}")
    # Copied first: if(... MATCHES ...) clears CMAKE_MATCH_1 when it fails.
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^__builtin")
      list(APPEND names ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  if(NOT names)
    set(${result} "!no declaration was read" PARENT_SCOPE)
    return()
  endif()
  set(defined "")
  foreach(library libc libm libdl)
    execute_process(COMMAND "${READELF}" --dyn-syms -W
                            "${sysroot}/usr/lib/${zelq_folder_${abi}}/${api}/${library}.so"
                    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL " [0-9]+ (FUNC|OBJECT) +[A-Z]+ +[A-Z]+ +[0-9]+ [A-Za-z_0-9]+" lines
           "${symbols}")
    list(TRANSFORM lines REPLACE ".* " "")
    list(APPEND defined ${lines})
  endforeach()
  set(undefined "")
  foreach(name IN LISTS names)
    if(NOT name IN_LIST defined)
      list(APPEND undefined ${name})
    endif()
  endforeach()
  set(${result} "${undefined}" PARENT_SCOPE)
endfunction()

# zelq_facts_compile(ABI FACTS SOURCE RESULT): whether the static
# assertions of FACTS hold when compiled for ABI; RESULT is empty when they
# do, else the compiler's output.
function(zelq_facts_compile abi facts source result)
  set(text "${all_headers}")
  foreach(fact IN LISTS facts)
    string(REPLACE "|" ";" fields "${fact}")
    list(GET fields 0 expression)
    if(zelq_elf_class_${abi} STREQUAL "ELF64")
      list(GET fields 2 value)
    else()
      list(GET fields 1 value)
    endif()
    string(APPEND text "_Static_assert(${expression} == ${value}, \"${expression} is ${value}\");\n")
  endforeach()
  file(WRITE "${source}" "${text}")
  execute_process(COMMAND "${toolchain_root}/bin/clang" --target=${zelq_target_${abi}}21
                          "--sysroot=${sysroot}" -no-canonical-prefixes -fsyntax-only -std=c11
                          -fno-color-diagnostics "${source}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0)
    set(${result} "" PARENT_SCOPE)
  else()
    set(${result} "${out}" PARENT_SCOPE)
  endif()
endfunction()

foreach(abi IN LISTS zelq_android_abis)
  foreach(api IN LISTS levels)
    zelq_undefined_declarations(${abi} ${api} "${WORK_DIR}/all.c" undefined)
    set(ok FALSE)
    if(undefined STREQUAL "")
      set(ok TRUE)
    endif()
    zelq_report(${ok} "${abi} API ${api} declarations"
                "declared, but not defined so by the stubs: ${undefined}")
  endforeach()
  zelq_facts_compile(${abi} "${abi_facts}" "${WORK_DIR}/facts-${abi}.c" errors)
  set(ok FALSE)
  if(errors STREQUAL "")
    set(ok TRUE)
  endif()
  zelq_report(${ok} "${abi} sizes" "${errors}")
endforeach()

# The breaks. sigtimedwait, introduced at 23, declared for every level.
file(WRITE "${WORK_DIR}/too_low.c"
     "${all_headers}int sigtimedwait(const sigset_t *, siginfo_t *, const struct timespec *);\n")
zelq_undefined_declarations(armeabi-v7a 21 "${WORK_DIR}/too_low.c" at_21)
zelq_undefined_declarations(armeabi-v7a 23 "${WORK_DIR}/too_low.c" at_23)
set(ok FALSE)
if(at_21 STREQUAL "sigtimedwait" AND at_23 STREQUAL "")
  set(ok TRUE)
endif()
zelq_report(${ok} "break declared_one_level_too_low: caught at 21 alone"
            "at 21 '${at_21}', at 23 '${at_23}'; expected sigtimedwait at 21 alone")
# sem_t 4 bytes larger on arm64-v8a.
set(wrong_facts "${abi_facts}")
list(TRANSFORM wrong_facts REPLACE "^sizeof\\(sem_t\\)\\|4\\|16$" "sizeof(sem_t)|4|20")
zelq_facts_compile(arm64-v8a "${wrong_facts}" "${WORK_DIR}/wrong_size.c" errors)
set(ok FALSE)
if(errors MATCHES "sizeof\\(sem_t\\) is 20")
  set(ok TRUE)
endif()
zelq_report(${ok} "break wrong_size: caught" "a sem_t of 20 bytes on arm64-v8a compiled: '${errors}'")

if(failed)
  message(FATAL_ERROR "${failed} model rows failed")
endif()
