# Every message that README.md's troubleshooting table quotes from the
# project's own build (configure, the installed package, the install) is
# one the sources give, word for word: each part of a quoted text between
# its "…" and <PLACEHOLDER> gaps must stand in one of SOURCES, once the
# string literals that a message is written in are joined. What the rows
# quote of other programs (the linker, the loader, qemu, the C library),
# and the commands they name, are listed below.
# Run as: cmake -DREADME=... "-DSOURCES=a;b;..." -P check_troubleshooting.cmake
cmake_minimum_required(VERSION 3.22)
set(other_programs
    "liblog.so.0, needed by libzelq_platform.so, not found (try using -rpath or -rpath-link)"
    "error while loading shared libraries: libzelq_platform.so"
    "liblog.so.0: cannot open shared object file"
    "uncaught target signal 11"
    "qemu-arm -L /usr/arm-linux-gnueabihf"
    "*** %n in writable segment detected ***")

set(sources "")
foreach(source IN LISTS SOURCES)
  file(READ ${source} text)
  # "a " "b" (adjacent literals, as a long message is written) reads "a b".
  string(REGEX REPLACE "\"[ \n]+\"" "" text "${text}")
  string(REPLACE "\\\"" "\"" text "${text}")
  string(APPEND sources "${text}\n")
endforeach()

file(READ ${README} readme)
if(NOT readme MATCHES "\n## Troubleshooting\n(.*)")
  message(FATAL_ERROR "${README} has no Troubleshooting section")
endif()
string(REGEX REPLACE "\n## .*" "" table "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\n\\| [^|]*" cells "${table}")
set(problems "")
set(checked 0)
foreach(cell IN LISTS cells)
  string(REGEX MATCHALL "`[^`]+`" quoted "${cell}")
  foreach(text IN LISTS quoted)
    string(REGEX REPLACE "^`|`$" "" text "${text}")
    if(text IN_LIST other_programs)
      continue()
    endif()
    # The gaps: "…" and <PLACEHOLDER>.
    string(REGEX REPLACE "…|<[A-Z_]+>" ";" parts "${text}")
    foreach(part IN LISTS parts)
      string(STRIP "${part}" part)
      string(LENGTH "${part}" length)
      if(length LESS 4)
        continue()
      endif()
      string(FIND "${sources}" "${part}" at)
      math(EXPR checked "${checked} + 1")
      if(at EQUAL -1)
        string(APPEND problems "\n  \"${part}\" is in no source's message")
      endif()
    endforeach()
  endforeach()
endforeach()
if(checked EQUAL 0)
  string(APPEND problems "\n  the table quotes no message")
endif()
if(problems)
  message(FATAL_ERROR "${README}, Troubleshooting:${problems}")
endif()
message(STATUS "Troubleshooting: ${checked} quoted parts, each in a source's message")
