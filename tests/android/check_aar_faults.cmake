# Shows that check_aar.cmake catches what it looks for: each fault below,
# made in a copy of the AAR (or its POM), fails the rows named beside it
# and no other. Prints "ok aar fault NAME: caught by ROWS" or "FAILED aar
# fault NAME: ...".
# Run as: cmake -DAAR=... -DPOM=... -DHEADER=... -DCHANGELOG=... -DLIBRARIES=... -DREADELF=...
#   -DWORK_DIR=... -P check_aar_faults.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/verdicts.cmake)
set(module_path prefab/modules/platform)

# fault|rows it must fail
set(faults
  "abi_json_api_above_min_sdk|abi_json_arm64-v8a,elf_arm64-v8a"
  "abi_json_stl|abi_json_x86"
  "abi_json_other_abi|abi_json_x86_64"
  "library_of_another_abi|elf_x86_64,library_x86_64"
  "header_differs|header"
  "schema_version_1|prefab_json"
  "pom_packaging_jar|pom"
  "pom_release_version_unreleased|pom"
  "extra_file|files")

# Makes the fault in the unpacked copy FOLDER, or in the POM copy.
function(make_fault fault folder pom)
  set(libs "${folder}/${module_path}/libs")
  if(fault STREQUAL "abi_json_api_above_min_sdk")
    file(READ "${libs}/android.arm64-v8a/abi.json" json)
    string(REGEX REPLACE "\"api\": [0-9]+" "\"api\": 23" json "${json}")
    file(WRITE "${libs}/android.arm64-v8a/abi.json" "${json}")
  elseif(fault STREQUAL "abi_json_stl")
    file(READ "${libs}/android.x86/abi.json" json)
    string(REPLACE "\"none\"" "\"c++_shared\"" json "${json}")
    file(WRITE "${libs}/android.x86/abi.json" "${json}")
  elseif(fault STREQUAL "abi_json_other_abi")
    file(READ "${libs}/android.x86_64/abi.json" json)
    string(REPLACE "\"x86_64\"" "\"x86\"" json "${json}")
    file(WRITE "${libs}/android.x86_64/abi.json" "${json}")
  elseif(fault STREQUAL "library_of_another_abi")
    file(COPY_FILE "${libs}/android.arm64-v8a/libzelq_platform.so"
         "${libs}/android.x86_64/libzelq_platform.so")
  elseif(fault STREQUAL "header_differs")
    file(APPEND "${folder}/${module_path}/include/zelq_platform.h" "/* changed */\n")
  elseif(fault STREQUAL "schema_version_1")
    file(READ "${folder}/prefab/prefab.json" json)
    string(REPLACE "\"schema_version\": 2" "\"schema_version\": 1" json "${json}")
    file(WRITE "${folder}/prefab/prefab.json" "${json}")
  elseif(fault STREQUAL "extra_file")
    file(WRITE "${folder}/prefab/modules/platform/libs/android.x86/notes.txt" "not Prefab's\n")
  elseif(fault STREQUAL "pom_release_version_unreleased")
    # The header's version where CHANGELOG.md's newest section is
    # Unreleased: the coordinate a release would have.
    file(READ "${pom}" text)
    file(STRINGS "${HEADER}" header_line REGEX "^#define ZELQ_PLATFORM_VERSION_STRING ")
    string(REGEX REPLACE ".*\"(.*)\".*" "\\1" header_version "${header_line}")
    string(REGEX REPLACE "<version>[^<]+</version>" "<version>${header_version}</version>" text
           "${text}")
    file(WRITE "${pom}" "${text}")
  elseif(fault STREQUAL "pom_packaging_jar")
    file(READ "${pom}" text)
    string(REPLACE "<packaging>aar</packaging>" "<packaging>jar</packaging>" text "${text}")
    file(WRITE "${pom}" "${text}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
get_filename_component(pom_name "${POM}" NAME)
get_filename_component(aar_name "${AAR}" NAME)
get_filename_component(coordinates "${POM}" DIRECTORY)
string(REGEX MATCH "[^/]+/[^/]+/[^/]+/[^/]+$" coordinates "${coordinates}")
set(uncaught "")
foreach(line IN LISTS faults ITEMS "none|")
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 fault)
  list(GET fields 1 rows)
  string(REPLACE "," ";" rows "${rows}")
  # The copy keeps the repository's layout, which the pom row reads.
  set(folder "${WORK_DIR}/${fault}/unpacked")
  set(repository "${WORK_DIR}/${fault}/maven/${coordinates}")
  file(MAKE_DIRECTORY "${folder}" "${repository}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${AAR}" WORKING_DIRECTORY "${folder}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(COPY_FILE "${POM}" "${repository}/${pom_name}")
  make_fault(${fault} "${folder}" "${repository}/${pom_name}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${repository}/${aar_name}" --format=zip
                          AndroidManifest.xml classes.jar prefab
                  WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DAAR=${repository}/${aar_name}
                          -DPOM=${repository}/${pom_name} -DHEADER=${HEADER}
                          -DCHANGELOG=${CHANGELOG}
                          "-DLIBRARIES=${LIBRARIES}" -DREADELF=${READELF}
                          -DWORK_DIR=${WORK_DIR}/${fault}/check
                          -P ${CMAKE_CURRENT_LIST_DIR}/check_aar.cmake
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  zelq_fault_verdict("aar fault ${fault}" ${fault} "${rows}" "${out}" "aar " uncaught)
endforeach()
if(uncaught)
  message(FATAL_ERROR "AAR faults not caught as expected: ${uncaught}")
endif()
