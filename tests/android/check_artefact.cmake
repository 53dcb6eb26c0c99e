# Checks one Android build of the library as Android's loader and an app's
# packaging read it: one row a property, each printed as "ok ABI ROW" or
# "FAILED ABI ROW: why", and the script fails if any row fails.
#
# Run as: cmake -DLIBRARY=... -DABI=... -DAPI=... -DSTUBS=<folder of the
#   level's stub libraries> -DIMPORTS=<the imports table> -DREADELF=...
#   [-DNDK_DESCRIPTION=<what built it>] [-DROWS=row;row] -P check_artefact.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/abis.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/verdicts.cmake)
set(zelq_all_rows machine needed soname textrel hash bind_now relro stack runpath exports
                  imports_resolved imports_table page_size android_ident unwind)
if(NOT ROWS)
  set(ROWS ${zelq_all_rows})
endif()

function(zelq_read_elf output file)
  execute_process(COMMAND "${READELF}" ${ARGN} "${file}" OUTPUT_VARIABLE text
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} ${ARGN} failed on ${file}: ${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()
zelq_read_elf(header "${LIBRARY}" -h)
zelq_read_elf(dynamic "${LIBRARY}" -dW)
zelq_read_elf(segments "${LIBRARY}" -lW)
zelq_read_elf(dynamic_symbols "${LIBRARY}" --dyn-syms -W)
zelq_read_elf(notes "${LIBRARY}" -nW)

# The dynamic symbols of a file as NAME or NAME@VERSION, either the defined
# ones or the imports.
function(zelq_symbols text which output)
  string(REGEX MATCHALL "\n +[0-9]+: [0-9a-f]+ +[0-9]+ [A-Z_]+ +[A-Z]+ +[A-Z]+ +[A-Z0-9]+ [^\n]+"
         lines "${text}")
  set(symbols "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "[A-Z]+ +[A-Z]+ +([A-Z0-9]+) ([^ \n]+)" ignored "${line}")
    set(section ${CMAKE_MATCH_1})
    string(REPLACE "@@" "@" name "${CMAKE_MATCH_2}")
    set(is_import FALSE)
    if(section STREQUAL "UND")
      set(is_import TRUE)
    endif()
    if((which STREQUAL "imports" AND is_import) OR (which STREQUAL "defined" AND NOT is_import))
      list(APPEND symbols "${name}")
    endif()
  endforeach()
  list(SORT symbols)
  set(${output} "${symbols}" PARENT_SCOPE)
endfunction()
zelq_symbols("${dynamic_symbols}" imports imports)
zelq_symbols("${dynamic_symbols}" defined exports)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
list(TRANSFORM needed REPLACE ".*\\[(.+)\\]" "\\1")

# Each row sets `why` when it fails.
function(zelq_row_machine)
  set(class ${zelq_elf_class_${ABI}})
  set(machine "${zelq_elf_machine_${ABI}}")
  if(NOT header MATCHES "Class: +${class}\n" OR NOT header MATCHES "Machine: +${machine}\n")
    set(why "not ${class} ${machine}:\n${header}" PARENT_SCOPE)
    return()
  endif()
  if(ABI STREQUAL "armeabi-v7a")
    zelq_read_elf(attributes "${LIBRARY}" -A)
    # EABI 5 with soft-float calls (no Tag_ABI_VFP_args: floats in core
    # registers), and NEON, which the NDK always enables. lld keeps the
    # attributes of the first object linked that has them: a real NDK's
    # crtbegin_so.o names NEON itself, the stand-in's carries none, so that
    # there they are the library's own first object's. That the library's
    # own code is Thumb-2 shows in its functions' addresses, whose bit 0 a
    # Thumb function sets.
    if(NOT header MATCHES "Version5 EABI, soft-float ABI"
       OR attributes MATCHES "Tag_ABI_VFP_args"
       OR NOT attributes MATCHES "Tag_Advanced_SIMD_arch: NEON")
      set(why "not EABI5, soft-float calls and NEON:\n${header}${attributes}" PARENT_SCOPE)
    endif()
    string(REGEX MATCHALL "\n +[0-9]+: [0-9a-f]+ +[0-9]+ FUNC +GLOBAL +DEFAULT +[0-9]+ zelq_[^\n]+"
           functions "${dynamic_symbols}")
    foreach(function IN LISTS functions)
      string(REGEX MATCH ": ([0-9a-f]+) +[0-9]+ FUNC [^\n]* (zelq_[A-Za-z_]+)" ignored "${function}")
      # Copied first: if(... MATCHES ...) clears CMAKE_MATCH_2 when it fails.
      set(address ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
      if(NOT address MATCHES "[13579bdf]$")
        set(why "${name} is ARM code, not Thumb-2" PARENT_SCOPE)
      endif()
    endforeach()
    if(NOT functions)
      set(why "no exported function was read" PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(zelq_row_needed)
  foreach(library IN LISTS needed)
    if(NOT library MATCHES "^lib(c|m|dl|log)\\.so$")
      set(why "NEEDs ${library}: only libc.so, libm.so, libdl.so and liblog.so may be named"
          PARENT_SCOPE)
    endif()
  endforeach()
  if(NOT needed)
    set(why "no NEEDED entry" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_soname)
  if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libzelq_platform\\.so\\]")
    set(why "the SONAME is not libzelq_platform.so" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_textrel)
  if(dynamic MATCHES "\\(TEXTREL\\)|\\(FLAGS\\)[^\n]*TEXTREL")
    set(why "it has text relocations, which Android refuses from API 23" PARENT_SCOPE)
  endif()
endfunction()

# Loaders below API 23 read only the SysV hash table.
function(zelq_row_hash)
  if(API LESS 23 AND NOT dynamic MATCHES "\\(HASH\\)")
    set(why "no DT_HASH, which the loader of API ${API} needs" PARENT_SCOPE)
  elseif(NOT dynamic MATCHES "\\(GNU_HASH\\)")
    set(why "no DT_GNU_HASH" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_bind_now)
  if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
    set(why "not bound at load time (no BIND_NOW)" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_relro)
  if(NOT segments MATCHES "\n +GNU_RELRO ")
    set(why "no GNU_RELRO segment" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_stack)
  if(NOT segments MATCHES "\n +GNU_STACK [^\n]* RW  ")
    set(why "the stack is not marked non-executable:\n${segments}" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_runpath)
  if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)[^\n]*")
    set(why "it carries ${CMAKE_MATCH_0}, which an app's library has no use for" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_exports)
  set(expected
    zelq_disable_runtime_log zelq_enable_runtime_log zelq_get_current_timestamp
    zelq_get_elapsed_microseconds zelq_get_elapsed_milliseconds
    zelq_get_millisecond_difference zelq_memcpy zelq_memset zelq_platform_log zelq_printf
    zelq_queryScreenDims zelq_sem_acquire zelq_sem_create zelq_sem_delete zelq_sem_getvalue
    zelq_sem_release zelq_snprintf zelq_strcmp zelq_thread_create zelq_thread_destroy)
  if(NOT exports STREQUAL expected)
    set(why "it exports ${exports}" PARENT_SCOPE)
  endif()
endfunction()

# Each import is defined, with the same version or none, by a stub library
# of the API level that the library NEEDs.
function(zelq_row_imports_resolved)
  set(defined "")
  foreach(library IN LISTS needed)
    if(NOT EXISTS "${STUBS}/${library}")
      set(why "no stub ${STUBS}/${library}" PARENT_SCOPE)
      return()
    endif()
    zelq_read_elf(stub_symbols "${STUBS}/${library}" --dyn-syms -W)
    zelq_symbols("${stub_symbols}" defined stub_defined)
    list(APPEND defined ${stub_defined})
  endforeach()
  set(missing "")
  foreach(import IN LISTS imports)
    if(NOT import IN_LIST defined)
      list(APPEND missing "${import}")
    endif()
  endforeach()
  if(missing)
    set(why "not defined so by the API ${API} stubs of ${needed}: ${missing}" PARENT_SCOPE)
  elseif(NOT imports)
    set(why "no import was read" PARENT_SCOPE)
  endif()
endfunction()

# The imports must be the table's. A difference in compiler runtime
# routines alone (__aeabi_memcpy, __udivdi3 ...) is reported, not refused:
# whether the NDK's builtins define one inside the library or the library
# imports it is the NDK's choice, and imports_resolved holds that Android
# provides each import.
set(zelq_runtime_routine
    "^__(aeabi_[a-z0-9]+|u?(div|mod)[sdt]i3|u?divmod[sdt]i4|(ashl|ashr|lshr)[dt]i3|mul[dt]i3|(clz|ctz|popcount|parity|bswap|ffs)[sdt]i2|u?cmp[dt]i2|neg[dt]i2)(@.*)?$")
function(zelq_row_imports_table)
  if(NOT EXISTS "${IMPORTS}")
    set(why "no table ${IMPORTS} (scripts/update-abi.sh --android writes it)" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS "${IMPORTS}" table REGEX "^[^#]")
  list(SORT table)
  set(gone "${table}")
  list(REMOVE_ITEM gone ${imports})
  set(new "${imports}")
  list(REMOVE_ITEM new ${table})
  set(refused_new "${new}")
  list(FILTER refused_new EXCLUDE REGEX "${zelq_runtime_routine}")
  set(refused_gone "${gone}")
  list(FILTER refused_gone EXCLUDE REGEX "${zelq_runtime_routine}")
  if(NOT NDK_DESCRIPTION)
    set(NDK_DESCRIPTION "the NDK")
  endif()
  if(refused_new OR refused_gone)
    set(why "built by ${NDK_DESCRIPTION}, the imports differ from ${IMPORTS}: new ${new}; gone "
            "${gone} (where the library's calls changed on purpose, scripts/update-abi.sh "
            "--android records them)" PARENT_SCOPE)
  elseif(new OR gone)
    message("note ${ABI} imports_table: built by ${NDK_DESCRIPTION}, compiler runtime routines "
            "differ from ${IMPORTS}: new ${new}; gone ${gone}")
  endif()
endfunction()

# The page size of the 64-bit Android link (CMakeLists.txt says why).
function(zelq_row_page_size)
  if(NOT ABI MATCHES "64")
    return()
  endif()
  string(REGEX MATCHALL "\n +LOAD [^\n]+" loads "${segments}")
  foreach(load IN LISTS loads)
    string(REGEX MATCH "0x([0-9a-f]+)$" ignored "${load}")
    math(EXPR alignment "0x${CMAKE_MATCH_1}")
    if(alignment LESS 16384)
      set(why "a LOAD segment aligned to ${alignment} bytes, less than 16 KB" PARENT_SCOPE)
    endif()
  endforeach()
  if(NOT loads)
    set(why "no LOAD segment was read" PARENT_SCOPE)
  endif()
endfunction()

# The note that bionic's start-up object carries: the API level built for.
function(zelq_row_android_ident)
  zelq_android_ident_data(${API} ident_data)
  if(NOT notes MATCHES "\\.note\\.android\\.ident[^\n]*\n[^\n]*\n +Android +0x00000004[^\n]*data: ${ident_data}")
    set(why "no .note.android.ident of API ${API}:\n${notes}" PARENT_SCOPE)
  endif()
endfunction()

function(zelq_row_unwind)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DLIBRARY=${LIBRARY} -DREADELF=${READELF}
                          -P ${CMAKE_CURRENT_LIST_DIR}/../cmake/check_unwind_tables.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    set(why "${out}" PARENT_SCOPE)
  endif()
endfunction()

set(failed "")
foreach(row IN LISTS ROWS)
  if(NOT row IN_LIST zelq_all_rows)
    message(FATAL_ERROR "no row ${row}; the rows are ${zelq_all_rows}")
  endif()
  set(why "")
  cmake_language(CALL zelq_row_${row})
  if(why STREQUAL "")
    message("ok ${ABI} ${row}")
  else()
    string(STRIP "${why}" why)
    message("FAILED ${ABI} ${row}: ${why}")
    list(APPEND failed ${row})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${LIBRARY}: the rows ${failed} failed")
endif()
