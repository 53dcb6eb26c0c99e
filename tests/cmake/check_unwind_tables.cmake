# Every function of LIBRARY but those of the C library's start files and
# the compiler runtime's memory routines must have an unwind entry: a thread cancelled inside one, and a
# debugger's or crash reporter's backtrace, unwind through its frame.
# 32-bit ARM keeps the entries in .ARM.exidx, where each covers from its
# start to the next one's and a "cantunwind" entry stops any unwinding;
# the other ABIs in .eh_frame, where each FDE names the range it covers.
# Run as: cmake -DLIBRARY=... -DREADELF=... -P check_unwind_tables.cmake
cmake_minimum_required(VERSION 3.22)
function(read_elf output)
  execute_process(COMMAND ${READELF} ${ARGN} ${LIBRARY} OUTPUT_VARIABLE text
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} ${ARGN} failed on ${LIBRARY}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

read_elf(header -h)
read_elf(symbols -sW)
set(arm32 FALSE)
if(header MATCHES "Machine:[ ]+ARM\n")
  set(arm32 TRUE)
endif()

# Ranges as "start:end:usable", numbers in decimal.
set(ranges "")
if(arm32)
  read_elf(unwind -u)
  string(REGEX MATCHALL "\n0x[0-9a-f]+ <[^>\n]*>: [^\n]*" entries "${unwind}")
  set(previous_start "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^\n0x([0-9a-f]+) <[^>\n]*>: ([^\n]*)" ignored "${entry}")
    math(EXPR start "0x${CMAKE_MATCH_1}")
    set(usable 1)
    if(CMAKE_MATCH_2 MATCHES "cantunwind")
      set(usable 0)
    endif()
    if(NOT previous_start STREQUAL "")
      list(APPEND ranges "${previous_start}:${start}:${previous_usable}")
    endif()
    set(previous_start ${start})
    set(previous_usable ${usable})
  endforeach()
  # The last entry covers the rest of the code.
  if(NOT previous_start STREQUAL "")
    list(APPEND ranges "${previous_start}:9223372036854775807:${previous_usable}")
  endif()
else()
  read_elf(frames --debug-dump=frames)
  string(REGEX MATCHALL "FDE cie=[0-9a-f]+ pc=[0-9a-f]+\\.\\.[0-9a-f]+" fdes "${frames}")
  foreach(fde IN LISTS fdes)
    string(REGEX MATCH "pc=([0-9a-f]+)\\.\\.([0-9a-f]+)" ignored "${fde}")
    math(EXPR start "0x${CMAKE_MATCH_1}")
    math(EXPR end "0x${CMAKE_MATCH_2}")
    list(APPEND ranges "${start}:${end}:1")
  endforeach()
endif()

set(problems "")
set(checked "")
# The start files' own (glibc's crti.o and GCC's crtbegin.o; bionic's
# crtbegin_so.o), which the library's flags do not build.
set(start_files call_weak_fn _init _fini deregister_tm_clones register_tm_clones
                __do_global_dtors_aux frame_dummy __on_dlclose __on_dlclose_late
                __emutls_unregister_key __atexit_handler_wrapper atexit pthread_atfork)
string(REGEX MATCHALL "\n +[0-9]+: [0-9a-f]+ +[0-9]+ FUNC +[A-Z]+ +[A-Z]+ +[0-9]+ [^\n]+" functions
       "${symbols}")
foreach(function IN LISTS functions)
  string(REGEX MATCH ": ([0-9a-f]+) +([0-9]+) FUNC +[A-Z]+ +[A-Z]+ +[0-9]+ ([^\n]+)" ignored
         "${function}")
  set(name ${CMAKE_MATCH_3})
  set(size ${CMAKE_MATCH_2})
  set(address_hex ${CMAKE_MATCH_1})
  # lld's veneers (__ThumbV7PILongThunk_free), which jump on to the PLT
  # and are never a frame of their own, have none either.
  # Nor have compiler-rt's __aeabi_mem* routines on 32-bit ARM, which the
  # library's flags do not build either: each only branches on to the C
  # library's routine, so it is never a frame of its own.
  if(size EQUAL 0 OR name IN_LIST checked OR name IN_LIST start_files
     OR name MATCHES "^__[A-Za-z0-9]+LongThunk_" OR name MATCHES "^__aeabi_mem[a-z0-9]+$")
    continue()
  endif()
  list(APPEND checked ${name})
  # A Thumb function's symbol has bit 0 set; its code starts one lower.
  math(EXPR address "0x${address_hex}")
  if(arm32)
    math(EXPR address "${address} & ~1")
  endif()
  set(covered 0)
  foreach(range IN LISTS ranges)
    string(REPLACE ":" ";" parts "${range}")
    list(GET parts 0 start)
    list(GET parts 1 end)
    list(GET parts 2 usable)
    if(address GREATER_EQUAL start AND address LESS end)
      set(covered ${usable})
      break()
    endif()
  endforeach()
  if(NOT covered)
    string(APPEND problems "\n  ${name} has no unwind entry")
  endif()
endforeach()
list(LENGTH checked count)
if(count EQUAL 0)
  string(APPEND problems "\n  no function found in the symbol table")
endif()
if(problems)
  message(FATAL_ERROR "${LIBRARY}:${problems}")
endif()
message(STATUS "${LIBRARY}: ${count} functions, each with an unwind entry")
