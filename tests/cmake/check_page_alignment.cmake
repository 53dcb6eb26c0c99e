# Every LOAD segment of LIBRARY is aligned to at least MINIMUM bytes, read
# from the program headers as the app stores' page-size check reads it.
# Run as: cmake -DREADELF=... -DLIBRARY=... -DMINIMUM=... -P check_page_alignment.cmake
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${READELF} -lW ${LIBRARY} RESULT_VARIABLE status OUTPUT_VARIABLE headers
                ERROR_VARIABLE headers)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${LIBRARY}:\n${headers}")
endif()
string(REGEX MATCHALL "\n *LOAD [^\n]*" loads "${headers}")
if(NOT loads)
  message(FATAL_ERROR "${LIBRARY} has no LOAD segment:\n${headers}")
endif()
foreach(load IN LISTS loads)
  string(REGEX MATCH "0x([0-9a-f]+)$" ignored "${load}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no alignment in the program header line:${load}")
  endif()
  math(EXPR alignment "0x${CMAKE_MATCH_1}")
  if(alignment LESS MINIMUM)
    message(FATAL_ERROR "${LIBRARY}: a LOAD segment aligned to ${alignment} bytes, below "
                        "${MINIMUM}:${load}")
  endif()
endforeach()
list(LENGTH loads count)
message(STATUS "${LIBRARY}: ${count} LOAD segments, each aligned to at least ${MINIMUM} bytes")
