# Compares LIBRARY with the ABI baseline kept in the tree (abi/*.abi, made
# by libabigail's abidw): any change of a function's signature, a type's
# layout or the exported set fails. scripts/update-abi.sh refreshes the
# baseline on purpose.
# Run as: cmake -DABIDIFF=... -DBASELINE=... -DLIBRARY=... -DHEADERS=... -P check_abi.cmake
if(NOT ABIDIFF)
  message(FATAL_ERROR "abidiff (Debian's abigail-tools) was not found at configure time")
endif()
if(NOT EXISTS "${BASELINE}")
  message(FATAL_ERROR "no ABI baseline ${BASELINE}: make one with scripts/update-abi.sh")
endif()
execute_process(COMMAND ${ABIDIFF} --headers-dir2 ${HEADERS} ${BASELINE} ${LIBRARY}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} differs from the ABI baseline ${BASELINE} "
                      "(abidiff status ${status}):\n${report}\n"
                      "If the change is intended, run scripts/update-abi.sh and commit the baseline.")
endif()
message(STATUS "${LIBRARY}: the ABI of ${BASELINE}")
