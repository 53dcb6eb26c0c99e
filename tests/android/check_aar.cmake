# Checks the AAR that scripts/make-aar.sh makes, as Gradle and Prefab read
# it, one row a property: "ok aar ROW" or "FAILED aar ROW: why". The rules
# are Prefab's (schema version 2): its ABI names, an abi.json "api" no
# higher than the app's minSdkVersion, its STL names, a version CMake can
# compare, libs/android.ABI/ folders, a module's library named by
# library_name or else lib<module>.
# With NDK given, a client of each ABI, built by that NDK's toolchain file,
# takes the package through a CMake package laid out as Prefab's CMake
# plugin writes one (lib/<triple>/cmake/<package>/<package>Config.cmake and
# <package>ConfigVersion.cmake, each target inside if(NOT TARGET ...), a
# target <package>::<module>, found under CMAKE_FIND_ROOT_PATH as the
# Android Gradle plugin passes it) and must NEED libzelq_platform.so, and
# nothing but it and the C library's libc.so, libm.so and libdl.so.
#
# The POM's version is the Maven version of the header's
# (cmake/maven_version.cmake).
# Run as: cmake -DAAR=... -DPOM=... -DHEADER=... -DCHANGELOG=... -DLIBRARIES=abi=path;...
#   -DREADELF=... -DWORK_DIR=... [-DNDK=... -DCLIENT=<client source folder>]
#   -P check_aar.cmake
cmake_minimum_required(VERSION 3.22)
set(min_sdk 21)
set(package zelq)
set(module platform)
set(prefab_abis armeabi-v7a arm64-v8a x86 x86_64)
set(prefab_stls c++_shared c++_static gnustl_shared gnustl_static none stlport_shared
                stlport_static system)
include(${CMAKE_CURRENT_LIST_DIR}/abis.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/verdicts.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/maven_version.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(unpacked "${WORK_DIR}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${AAR}" WORKING_DIRECTORY "${unpacked}"
                COMMAND_ERROR_IS_FATAL ANY)
set(module_dir "${unpacked}/prefab/modules/${module}")
set(failed "")

macro(row name)
  if(why STREQUAL "")
    message("ok aar ${name}")
  else()
    message("FAILED aar ${name}: ${why}")
    list(APPEND failed ${name})
  endif()
  set(why "")
endmacro()
set(why "")

# json_get(OUT JSON KEY...): the value, or "<missing>".
function(json_get output json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    set(value "<missing>")
  endif()
  set(${output} "${value}" PARENT_SCOPE)
endfunction()

# The files Gradle and Prefab read, and nothing else.
set(expected AndroidManifest.xml classes.jar prefab/prefab.json
             prefab/modules/${module}/module.json prefab/modules/${module}/include/zelq_platform.h)
foreach(abi IN LISTS prefab_abis)
  list(APPEND expected prefab/modules/${module}/libs/android.${abi}/abi.json
                       prefab/modules/${module}/libs/android.${abi}/libzelq_platform.so)
endforeach()
file(GLOB_RECURSE present LIST_DIRECTORIES FALSE RELATIVE "${unpacked}" "${unpacked}/*")
list(SORT present)
list(SORT expected)
if(NOT present STREQUAL expected)
  set(extra "${present}")
  list(REMOVE_ITEM extra ${expected})
  set(missing "${expected}")
  list(REMOVE_ITEM missing ${present})
  set(why "missing: ${missing}; not expected: ${extra}")
endif()
row(files)

file(READ "${unpacked}/AndroidManifest.xml" manifest)
if(NOT manifest MATCHES "<manifest [^>]*package=\"[a-z][a-z0-9_]*(\\.[a-z][a-z0-9_]*)+\""
   OR NOT manifest MATCHES "android:minSdkVersion=\"${min_sdk}\"")
  set(why "no package name or no minSdkVersion ${min_sdk}:\n${manifest}")
endif()
row(manifest)

file(READ "${unpacked}/classes.jar" jar LIMIT 4 HEX)
if(NOT jar STREQUAL "504b0506" AND NOT jar STREQUAL "504b0304")
  set(why "classes.jar is no zip archive (it starts ${jar})")
endif()
row(classes_jar)

file(READ "${HEADER}" header_text)
string(REGEX MATCH "#define ZELQ_PLATFORM_VERSION_STRING \"([^\"]+)\"" ignored "${header_text}")
set(header_version "${CMAKE_MATCH_1}")
file(READ "${unpacked}/prefab/prefab.json" prefab_json)
json_get(schema "${prefab_json}" schema_version)
json_get(name "${prefab_json}" name)
json_get(version "${prefab_json}" version)
json_get(dependencies "${prefab_json}" dependencies)
string(REGEX REPLACE "[ \n]" "" dependencies "${dependencies}")
if(NOT schema STREQUAL "2")
  set(why "schema_version is ${schema}, not 2")
elseif(NOT name STREQUAL package)
  set(why "the package is named ${name}, not ${package}")
elseif(NOT version MATCHES "^[0-9]+(\\.[0-9]+(\\.[0-9]+(\\.[0-9]+)?)?)?$"
       OR NOT version STREQUAL header_version)
  set(why "the version is ${version}, the header's ${header_version}")
elseif(NOT dependencies STREQUAL "[]")
  set(why "dependencies ${dependencies}, none expected")
endif()
row(prefab_json)

file(READ "${module_dir}/module.json" module_json)
json_get(library_name "${module_json}" library_name)
json_get(exported "${module_json}" export_libraries)
string(REGEX REPLACE "[ \n]" "" exported "${exported}")
if(NOT library_name STREQUAL "libzelq_platform" OR NOT exported STREQUAL "[]")
  set(why "library_name ${library_name}, export_libraries ${exported}")
endif()
row(module_json)

if(NOT EXISTS "${module_dir}/include/zelq_platform.h")
  set(why "no header")
else()
  file(SHA256 "${module_dir}/include/zelq_platform.h" packed)
  file(SHA256 "${HEADER}" installed)
  if(NOT packed STREQUAL installed)
    set(why "include/zelq_platform.h is not ${HEADER}")
  endif()
endif()
row(header)

foreach(pair IN LISTS LIBRARIES)
  string(REGEX MATCH "^([^=]+)=(.*)$" ignored "${pair}")
  set(abi "${CMAKE_MATCH_1}")
  set(artefact "${CMAKE_MATCH_2}")
  set(folder "${module_dir}/libs/android.${abi}")
  set(library "${folder}/libzelq_platform.so")
  if(NOT EXISTS "${folder}/abi.json" OR NOT EXISTS "${library}")
    set(why "no ${folder}/abi.json and libzelq_platform.so")
    row(abi_json_${abi})
    continue()
  endif()
  file(READ "${folder}/abi.json" abi_json)
  json_get(json_abi "${abi_json}" abi)
  json_get(api "${abi_json}" api)
  json_get(ndk "${abi_json}" ndk)
  json_get(stl "${abi_json}" stl)
  json_get(static "${abi_json}" static)
  if(NOT json_abi STREQUAL abi OR NOT json_abi IN_LIST prefab_abis)
    set(why "abi is ${json_abi} in android.${abi}")
  elseif(NOT api MATCHES "^[0-9]+$" OR api GREATER min_sdk)
    set(why "api is ${api}; it must be a level no higher than minSdkVersion ${min_sdk}")
  elseif(NOT ndk MATCHES "^[1-9][0-9]*$")
    set(why "ndk is ${ndk}, not an NDK's major version")
  elseif(NOT stl IN_LIST prefab_stls OR NOT stl STREQUAL "none")
    set(why "stl is ${stl}; the library links no C++ runtime, so it is none")
  elseif(NOT static STREQUAL "OFF")
    set(why "static is ${static}, not false")
  endif()
  row(abi_json_${abi})

  # The library is the one abi.json describes: its machine and the API
  # level of its .note.android.ident.
  execute_process(COMMAND "${READELF}" -h -nW "${library}" OUTPUT_VARIABLE elf
                  COMMAND_ERROR_IS_FATAL ANY)
  set(elf_class ${zelq_elf_class_${abi}})
  set(machine "${zelq_elf_machine_${abi}}")
  zelq_android_ident_data(${api} ident_data)
  if(NOT elf MATCHES "Class: +${elf_class}\n" OR NOT elf MATCHES "Machine: +${machine}\n")
    set(why "the library is not ${elf_class} ${machine}")
  elseif(NOT elf MATCHES "Android +0x00000004[^\n]*data: ${ident_data}")
    set(why "the library's .note.android.ident does not name API ${api}")
  endif()
  row(elf_${abi})

  file(SHA256 "${library}" packed)
  file(SHA256 "${artefact}" built)
  if(NOT packed STREQUAL built)
    set(why "android.${abi}/libzelq_platform.so is not ${artefact}")
  endif()
  row(library_${abi})
endforeach()

# The POM names the AAR: packaging aar, and the coordinates its folder and
# file name carry (GROUP/ARTIFACT/VERSION/ARTIFACT-VERSION.aar).
file(READ "${POM}" pom)
get_filename_component(pom_folder "${POM}" DIRECTORY)
get_filename_component(aar_name "${AAR}" NAME)
string(REGEX MATCH "<groupId>([^<]+)</groupId>" ignored "${pom}")
set(group "${CMAKE_MATCH_1}")
string(REGEX MATCH "<artifactId>([^<]+)</artifactId>" ignored "${pom}")
set(artifact "${CMAKE_MATCH_1}")
string(REGEX MATCH "<version>([^<]+)</version>" ignored "${pom}")
set(pom_version "${CMAKE_MATCH_1}")
zelq_maven_version("${header_version}" "${CHANGELOG}" maven_version)
string(REPLACE "." "/" group_path "${group}")
if(NOT pom MATCHES "<packaging>aar</packaging>")
  set(why "the POM's packaging is not aar")
elseif(NOT pom_version STREQUAL maven_version)
  set(why "the POM's version is ${pom_version}, not ${maven_version} (the header's "
          "${header_version}, ${CHANGELOG}'s newest section)")
elseif(NOT pom_folder MATCHES "/${group_path}/${artifact}/${pom_version}$"
       OR NOT aar_name STREQUAL "${artifact}-${pom_version}.aar")
  set(why "${POM} and ${aar_name} do not lie at ${group_path}/${artifact}/${pom_version}")
endif()
row(pom)

if(NDK)
  foreach(abi IN LISTS prefab_abis)
    # The package as Prefab's CMake plugin lays it out for one ABI.
    set(root "${WORK_DIR}/prefab-${abi}")
    set(config_dir "${root}/lib/${zelq_folder_${abi}}/cmake/${package}")
    file(MAKE_DIRECTORY "${config_dir}")
    file(WRITE "${config_dir}/${package}Config.cmake"
         "if(NOT TARGET ${package}::${module})\n"
         "add_library(${package}::${module} SHARED IMPORTED)\n"
         "set_target_properties(${package}::${module} PROPERTIES\n"
         "  IMPORTED_LOCATION \"${module_dir}/libs/android.${abi}/libzelq_platform.so\"\n"
         "  INTERFACE_INCLUDE_DIRECTORIES \"${module_dir}/include\"\n"
         "  INTERFACE_LINK_LIBRARIES \"\")\n"
         "endif()\n")
    file(WRITE "${config_dir}/${package}ConfigVersion.cmake"
         "set(PACKAGE_VERSION ${version})\n"
         "set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
         "if(NOT PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION)\n"
         "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
         "  if(PACKAGE_VERSION VERSION_EQUAL PACKAGE_FIND_VERSION)\n"
         "    set(PACKAGE_VERSION_EXACT TRUE)\n"
         "  endif()\n"
         "endif()\n")
    set(build "${WORK_DIR}/client-${abi}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CLIENT}" -B "${build}"
                            "-DCMAKE_TOOLCHAIN_FILE=${NDK}/build/cmake/android.toolchain.cmake"
                            -DANDROID_ABI=${abi} -DANDROID_PLATFORM=android-${min_sdk}
                            "-DCMAKE_FIND_ROOT_PATH=${root}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0)
      execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
                      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    endif()
    if(NOT status EQUAL 0)
      set(why "the client did not build:\n${out}")
    else()
      execute_process(COMMAND "${READELF}" -d "${build}/libclient_jni.so" OUTPUT_VARIABLE dynamic
                      COMMAND_ERROR_IS_FATAL ANY)
      # The library, and the C library's parts that the NDK's link adds.
      zelq_needed_problem("${dynamic}" "libzelq_platform.so;libc.so;libm.so;libdl.so" problem)
      if(problem)
        set(why "libclient_jni.so ${problem}:\n${dynamic}")
      endif()
    endif()
    row(client_${abi})
  endforeach()
endif()

if(failed)
  message(FATAL_ERROR "${AAR}: the rows ${failed} failed")
endif()
