# The stand-in's stub maker (stub_libraries.cmake), fed a small map file of
# its own that holds one symbol of each kind an app may not link against
# (each tag that marks one, and the private and platform nodes) beside
# those it may: the stub's source must define each of these, and none of
# those. Prints "ok stub maker ..." or "FAILED stub maker ..." for each.
# Run as: cmake -DWORK_DIR=... -P check_stub_maker.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/stub_libraries.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/libfixture.map.txt" "LIBFIXTURE {
  global:
    for_apps;
    for_apps_variable; # var
    for_arm_only; # arm
    from_level_23; # introduced=23
    for_the_system_api; # systemapi
    for_apexes; # apex
    for_vendors; # llndk
    for_the_vndk; # vndk
    for_the_platform; # platform-only
  local:
    *;
};

LIBFIXTURE_PRIVATE {
  global:
    private_one;
} LIBFIXTURE;

LIBFIXTURE_PLATFORM {
  global:
    platform_one;
} LIBFIXTURE;
")
zelq_read_map_file("${WORK_DIR}/libfixture.map.txt" fixture)
zelq_write_stub_source(fixture arm 21 "${WORK_DIR}/stub.c" "${WORK_DIR}/stub.map")
file(READ "${WORK_DIR}/stub.c" code)

# symbol|defined or absent at arm, API 21
set(rows "for_apps|defined" "for_apps_variable|defined" "for_arm_only|defined"
         "from_level_23|absent" "for_the_system_api|absent" "for_apexes|absent"
         "for_vendors|absent" "for_the_vndk|absent" "for_the_platform|absent"
         "private_one|absent" "platform_one|absent")
set(failed 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 symbol)
  list(GET fields 1 expected)
  set(found absent)
  if(code MATCHES "(^|\n)(int|void) ${symbol}[ (]")
    set(found defined)
  endif()
  if(found STREQUAL expected)
    message("ok stub maker ${symbol}: ${expected}")
  else()
    message("FAILED stub maker ${symbol}: ${found}, not ${expected}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed} stub maker rows failed")
endif()
