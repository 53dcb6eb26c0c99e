# Checks that LIBRARY is 32-bit ARM EABI5 code for ARMv7-A Thumb-2 of one
# of two ABIs, as FLOAT_ABI says: "softfp", Android's armeabi-v7a (floats
# passed in integer registers, and NEON, which the NDK always enables), or
# "hard", Debian's armhf (floats in VFP registers, VFPv3-D16 and no NEON).
# Run as: cmake -DLIBRARY=... -DREADELF=... -DFLOAT_ABI=... -P check_arm_abi.cmake
execute_process(COMMAND ${READELF} -h ${LIBRARY} OUTPUT_VARIABLE header)
execute_process(COMMAND ${READELF} -A ${LIBRARY} OUTPUT_VARIABLE attributes)

set(problems "")
macro(expect_match text pattern what)
  if(NOT "${text}" MATCHES "${pattern}")
    string(APPEND problems "\n  ${what}")
  endif()
endmacro()

expect_match("${header}" "Class:[ ]+ELF32" "not a 32-bit ELF")
expect_match("${header}" "Machine:[ ]+ARM" "not ARM code")
expect_match("${header}" "Version5 EABI" "not EABI version 5")
expect_match("${attributes}" "Tag_CPU_arch: v7\n" "not ARMv7")
expect_match("${attributes}" "Tag_THUMB_ISA_use: Thumb-2" "not Thumb-2")
if(FLOAT_ABI STREQUAL "softfp")
  expect_match("${attributes}" "Tag_FP_arch: VFPv3\n" "not VFPv3 with 32 registers")
  expect_match("${attributes}" "Tag_Advanced_SIMD_arch: NEONv1" "not NEON")
else()
  expect_match("${attributes}" "Tag_FP_arch: VFPv3-D16" "not VFPv3-D16")
  if("${attributes}" MATCHES "Tag_Advanced_SIMD_arch")
    string(APPEND problems "\n  NEON code, which armhf does not have")
  endif()
endif()
if(FLOAT_ABI STREQUAL "hard")
  expect_match("${attributes}" "Tag_ABI_VFP_args: VFP registers" "floats not passed in VFP registers")
elseif("${attributes}" MATCHES "Tag_ABI_VFP_args")
  string(APPEND problems "\n  floats passed in VFP registers; softfp passes them in integer registers")
endif()

if(problems)
  message(FATAL_ERROR "${LIBRARY}:${problems}\n${header}${attributes}")
endif()
message(STATUS "${LIBRARY}: ARMv7-A Thumb-2, ${FLOAT_ABI} float calls")
