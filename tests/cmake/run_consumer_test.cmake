# Installs a build of the library and builds and runs clients against the
# installed tree only: a C99 one through pkg-config and a C++ one through
# find_package(zelq_platform CONFIG), the latter from a staged (DESTDIR)
# install made component by component.
#
# The build is either BUILD_DIR, as the suite built it, or, given TREE, a
# library-only build of the tree made here with GENERATOR, TOOLCHAIN and
# the cache settings in LIBRARY_ARGS ("|"-separated), which is deleted once
# installed: an installed package must not need the tree it was built in.
# Cross builds name their TOOLCHAIN file, the EMULATOR that runs their
# programs ("|"-separated), C_FLAGS for the clients and FIND_ROOT, the
# target's sysroot. The clients are configured with a plain toolchain file
# of a consumer's own (compilers, flags, the sysroot as the find root, find
# modes BOTH), never with the library's.
# LIBLOG_DIR is the folder of a liblog outside the loader's default path;
# LIBLOG_ROOT, the unpacked liblog that holds it. A TREE build is made
# against a copy of that root, deleted with it, and its package must find
# the liblog in each way a client names it (the root or its usr in
# CMAKE_PREFIX_PATH, or ZELQ_LIBLOG_LIBRARY), or say what to set.
# The installed prefix is moved before it is consumed: neither the CMake
# package nor the pkg-config file may name the folder it was installed to.
# Run as: cmake -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=... -DCC=... [-DCXX=...] -DREADELF=...
#               (-DBUILD_DIR=... | -DTREE=... [-DLIBRARY_ARGS=...]) [-DTOOLCHAIN=...]
#               [-DEMULATOR=...] [-DC_FLAGS=...] [-DFIND_ROOT=...]
#               [-DLIBLOG_DIR=... [-DLIBLOG_ROOT=...]] [-DRUNPATH=...] [-DMIN_LOAD_ALIGN=...]
#               -P run_consumer_test.cmake
cmake_minimum_required(VERSION 3.22)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "failed: ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected output matching '${pattern}', got:\n${text}")
  endif()
endfunction()

# The files under ROOT, relative to it, must be exactly those named.
function(expect_files root)
  file(GLOB_RECURSE found RELATIVE ${root} ${root}/*)
  list(SORT found)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${root} holds:\n  ${found}\nexpected:\n  ${expected}")
  endif()
endfunction()

# The library's folder under the prefix, as the build was configured
# (LIBDIR, for BUILD_DIR; a TREE build is configured here, with lib).
set(libdir lib)
if(LIBDIR AND NOT TREE)
  set(libdir ${LIBDIR})
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" library_args "${LIBRARY_ARGS}")
string(REPLACE "|" ";" c_flags "${C_FLAGS}")
set(toolchain_args "")
set(client_toolchain_args "")
file(REMOVE_RECURSE ${WORK_DIR})
if(TOOLCHAIN)
  set(toolchain_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  list(JOIN c_flags " " client_flags)
  file(WRITE ${WORK_DIR}/client-toolchain.cmake
       "set(CMAKE_SYSTEM_NAME Linux)\n"
       "set(CMAKE_SYSTEM_PROCESSOR arm)\n"
       "set(CMAKE_C_COMPILER ${CC})\n"
       "set(CMAKE_CXX_COMPILER ${CXX})\n"
       "set(CMAKE_C_FLAGS_INIT \"${client_flags}\")\n"
       "set(CMAKE_CXX_FLAGS_INIT \"${client_flags}\")\n"
       "set(CMAKE_FIND_ROOT_PATH ${FIND_ROOT})\n"
       "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n"
       "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)\n"
       "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)\n"
       "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)\n")
  set(client_toolchain_args -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/client-toolchain.cmake)
endif()

if(TREE)
  set(BUILD_DIR ${WORK_DIR}/library)
  if(LIBLOG_ROOT)
    set(liblog_copy ${WORK_DIR}/liblog-for-the-build)
    file(COPY ${LIBLOG_ROOT}/ DESTINATION ${liblog_copy})
    list(APPEND library_args -DZELQ_LIBLOG_ROOT=${liblog_copy})
  endif()
  run(${CMAKE_COMMAND} -S ${TREE} -B ${BUILD_DIR} -G ${GENERATOR} ${toolchain_args}
      -DZELQ_BUILD_TESTS=OFF -DZELQ_BUILD_EXAMPLES=OFF -DZELQ_WERROR=ON ${library_args})
  run(${CMAKE_COMMAND} --build ${BUILD_DIR})
endif()

# Component by component into a staging folder, as a package build does.
set(staged ${WORK_DIR}/staged)
set(staged_prefix ${staged}/opt/zelq)
set(ENV{DESTDIR} ${staged})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/zelq --component Runtime)
# expect_one(VARIABLE WHAT PATTERN): the one file of the staged package
# that PATTERN matches, relative to the prefix; stops unless there is one.
function(expect_one variable what pattern)
  file(GLOB found RELATIVE ${staged_prefix}
       ${staged_prefix}/${libdir}/cmake/zelq_platform/${pattern})
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one ${what}, found: ${found}")
  endif()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()
# The Runtime component's note of its configuration.
expect_one(runtime_note "note of the library's configuration" zelq_platformLibrary-*.txt)
set(runtime_files ${libdir}/libzelq_platform.so share/doc/zelq_platform/LICENSE ${runtime_note})
expect_files(${staged_prefix} ${runtime_files})
# The manifest names each file where it will be, without DESTDIR, as
# CMake's own entries do.
file(STRINGS ${BUILD_DIR}/install_manifest_Runtime.txt manifest)
list(TRANSFORM runtime_files PREPEND /opt/zelq/ OUTPUT_VARIABLE manifest_expected)
list(SORT manifest)
list(SORT manifest_expected)
if(NOT manifest STREQUAL manifest_expected)
  message(FATAL_ERROR "install_manifest_Runtime.txt lists ${manifest}, not ${manifest_expected}")
endif()
# The library is installed as linked: nothing relinked, no RUNPATH edited.
file(SHA256 ${BUILD_DIR}/libzelq_platform.so built_library)
file(SHA256 ${staged_prefix}/${libdir}/libzelq_platform.so installed_library)
if(NOT built_library STREQUAL installed_library)
  message(FATAL_ERROR "the installed libzelq_platform.so differs from the one the build linked")
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/zelq --component Development)
expect_one(configurations "per-configuration targets file" zelq_platformTargets-*.cmake)
expect_files(${staged_prefix} ${runtime_files} ${configurations} include/zelq_platform.h
  ${libdir}/pkgconfig/zelq_platform.pc ${libdir}/cmake/zelq_platform/zelq_platformConfig.cmake
  ${libdir}/cmake/zelq_platform/zelq_platformConfigVersion.cmake
  ${libdir}/cmake/zelq_platform/zelq_platformTargets.cmake)
unset(ENV{DESTDIR})

# The whole tree in one go, to a prefix of its own, which is then moved.
set(prefix ${WORK_DIR}/moved/zelq)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed)
file(MAKE_DIRECTORY ${WORK_DIR}/moved)
file(RENAME ${WORK_DIR}/installed ${prefix})

set(package_prefixes ${prefix})
# A liblog that the client names wins over the system's: a client of a
# library built against the system's liblog (Debian's, the library's
# RUNPATH /usr/lib/<triplet>/android) that puts an unpacked root of its own
# (here a copy of that liblog) on CMAKE_PREFIX_PATH finds the copy.
file(READ ${prefix}/${libdir}/cmake/zelq_platform/zelq_platformConfig.cmake package_config)
run(${READELF} -dW ${prefix}/${libdir}/libzelq_platform.so)
if(NOT TOOLCHAIN AND package_config MATCHES "set\\(_zelq_needs_liblog TRUE\\)"
   AND run_output MATCHES "\\(RUNPATH\\)[^\n]*\\[/usr/lib/([^]/]+)/android\\]")
  set(own_root ${WORK_DIR}/own-liblog-root)
  file(MAKE_DIRECTORY ${own_root}/usr/lib/${CMAKE_MATCH_1}/android)
  file(COPY /usr/lib/${CMAKE_MATCH_1}/android/liblog.so
       DESTINATION ${own_root}/usr/lib/${CMAKE_MATCH_1}/android FOLLOW_SYMLINK_CHAIN)
  set(own_liblog ${own_root}/usr/lib/${CMAKE_MATCH_1}/android/liblog.so)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx-own-liblog -G ${GENERATOR}
      "-DCMAKE_PREFIX_PATH=${prefix}\;${own_root}")
  file(STRINGS ${WORK_DIR}/cxx-own-liblog/CMakeCache.txt found REGEX "^ZELQ_LIBLOG_LIBRARY:")
  string(REGEX REPLACE "^[^=]*=" "" found "${found}")
  if(NOT found STREQUAL own_liblog)
    message(FATAL_ERROR "a client naming its own liblog root found '${found}', not ${own_liblog}")
  endif()
endif()
if(TREE)
  file(REMOVE_RECURSE ${BUILD_DIR} ${liblog_copy})
  if(LIBLOG_ROOT)
    # Told nothing of liblog, the client's configure must stop and say
    # what to set; told where it is, it links.
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx-no-liblog
                            -G ${GENERATOR} ${client_toolchain_args} -DCMAKE_PREFIX_PATH=${staged_prefix}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \n]+" " " flat "${out}")
    if(status EQUAL 0 OR NOT flat MATCHES "no liblog\\.so was found for this target: add")
      message(FATAL_ERROR "a client that names no liblog configured, or not with the "
                          "package's message (status ${status}):\n${out}")
    endif()
    # Each way a client may name it finds the root's own liblog.
    file(GLOB_RECURSE root_liblog ${LIBLOG_ROOT}/usr/lib/*/android/liblog.so)
    foreach(form "root|${staged_prefix}^${LIBLOG_ROOT}" "usr|${staged_prefix}^${LIBLOG_ROOT}/usr"
                 "library|${staged_prefix}|-DZELQ_LIBLOG_LIBRARY=${root_liblog}")
      string(REPLACE "|" ";" form "${form}")
      list(GET form 0 name)
      list(GET form 1 prefixes)
      set(extra "")
      list(LENGTH form fields)
      if(fields GREATER 2)
        list(GET form 2 extra)
      endif()
      string(REPLACE "^" ";" prefixes "${prefixes}")
      file(WRITE ${WORK_DIR}/prefixes-${name}.cmake
           "set(CMAKE_PREFIX_PATH \"${prefixes}\" CACHE PATH \"\")\n")
      run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx-liblog-${name} -G ${GENERATOR}
          ${client_toolchain_args} -C ${WORK_DIR}/prefixes-${name}.cmake ${extra})
      file(STRINGS ${WORK_DIR}/cxx-liblog-${name}/CMakeCache.txt found REGEX "^ZELQ_LIBLOG_LIBRARY:")
      string(REGEX REPLACE "^[^=]*=" "" found "${found}")
      if(NOT found STREQUAL root_liblog)
        message(FATAL_ERROR "a client naming liblog by its ${name} found '${found}', not ${root_liblog}")
      endif()
    endforeach()
    # The client's prefixes change to another root, the first one gone: the
    # reconfigured client finds and links the new root's liblog.
    set(other_root ${WORK_DIR}/other-liblog-root)
    file(COPY ${LIBLOG_ROOT}/ DESTINATION ${other_root})
    file(GLOB_RECURSE other_liblog ${other_root}/usr/lib/*/android/liblog.so)
    set(first_root ${WORK_DIR}/first-liblog-root)
    file(COPY ${LIBLOG_ROOT}/ DESTINATION ${first_root})
    foreach(root first other)
      file(WRITE ${WORK_DIR}/prefixes-${root}-root.cmake
           "set(CMAKE_PREFIX_PATH \"${staged_prefix};${${root}_root}\" CACHE PATH \"\" FORCE)\n")
    endforeach()
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx-liblog-moved -G ${GENERATOR}
        ${client_toolchain_args} -C ${WORK_DIR}/prefixes-first-root.cmake)
    file(REMOVE_RECURSE ${first_root})
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx-liblog-moved
        -C ${WORK_DIR}/prefixes-other-root.cmake)
    file(STRINGS ${WORK_DIR}/cxx-liblog-moved/CMakeCache.txt found REGEX "^ZELQ_LIBLOG_LIBRARY:")
    string(REGEX REPLACE "^[^=]*=" "" found "${found}")
    if(NOT found STREQUAL other_liblog)
      message(FATAL_ERROR "a client whose prefixes moved to another liblog root kept '${found}', "
                          "not ${other_liblog}")
    endif()
    run(${CMAKE_COMMAND} --build ${WORK_DIR}/cxx-liblog-moved)
    # The same prefixes, the liblog found there gone: the reconfigure must
    # not keep the vanished file, and says none was found.
    file(REMOVE_RECURSE ${other_root})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx-liblog-moved
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \n]+" " " flat "${out}")
    if(status EQUAL 0 OR NOT flat MATCHES "no liblog\\.so was found for this target")
      message(FATAL_ERROR "a client reconfigured after its liblog vanished did not say that none "
                          "was found (status ${status}):\n${out}")
    endif()
  endif()
endif()
if(LIBLOG_ROOT)
  list(APPEND package_prefixes ${LIBLOG_ROOT})
endif()

# Nothing installed names a folder of the machine it was built on: the
# build tree, the sources, or the liblog the library was built against.
file(GLOB_RECURSE package_files ${prefix}/${libdir}/cmake/* ${prefix}/${libdir}/pkgconfig/*)
get_filename_component(source_tree ${SOURCE_DIR}/../.. ABSOLUTE)
foreach(package_file IN LISTS package_files)
  file(READ ${package_file} text)
  foreach(folder ${BUILD_DIR} ${source_tree} ${LIBLOG_DIR} ${WORK_DIR})
    string(FIND "${text}" "${folder}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${package_file} names ${folder}")
    endif()
  endforeach()
endforeach()

# The installed library is the file as linked: its search path is RUNPATH
# as README.md's "Load-time dependencies" gives it, or none; never a
# build-tree one.
run(${READELF} -dW ${staged_prefix}/${libdir}/libzelq_platform.so)
string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*" search_paths "${run_output}")
string(REGEX REPLACE " +" " " search_paths "${search_paths}")
set(expected_paths "")
if(RUNPATH)
  set(expected_paths "(RUNPATH) Library runpath: [${RUNPATH}]")
endif()
if(NOT "${search_paths}" STREQUAL "${expected_paths}")
  message(FATAL_ERROR "the installed library carries '${search_paths}', not '${expected_paths}'")
endif()

# The installed library's LOAD segments are aligned to MIN_LOAD_ALIGN at
# least.
if(MIN_LOAD_ALIGN)
  run(${CMAKE_COMMAND} -DREADELF=${READELF} -DLIBRARY=${staged_prefix}/${libdir}/libzelq_platform.so
      -DMINIMUM=${MIN_LOAD_ALIGN} -P ${CMAKE_CURRENT_LIST_DIR}/check_page_alignment.cmake)
endif()

# Programs built here find the installed library, and an unpacked liblog,
# through the loader's path (as an application's packaging would place them).
set(library_path ${prefix}/${libdir})
if(LIBLOG_DIR)
  string(APPEND library_path ":${LIBLOG_DIR}")
endif()

# C99 through pkg-config, with nothing of the build tree on any path.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
run(pkg-config --cflags zelq_platform)
string(STRIP "${run_output}" cflags)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
run(pkg-config --libs zelq_platform)
string(STRIP "${run_output}" libs)
separate_arguments(libs UNIX_COMMAND "${libs}")
# pkgconf_folders(RESULT): the -I and -L folders that pkg-config gives now,
# resolved, as "include=... lib=...".
function(pkgconf_folders result)
  run(pkg-config --cflags-only-I --libs-only-L zelq_platform)
  string(REGEX MATCH "-I([^ \n]+)" ignored "${run_output}")
  file(REAL_PATH "${CMAKE_MATCH_1}" include)
  string(REGEX MATCH "-L([^ \n]+)" ignored "${run_output}")
  file(REAL_PATH "${CMAKE_MATCH_1}" lib)
  set(${result} "include=${include} lib=${lib}" PARENT_SCOPE)
endfunction()
# The moved prefix names its own folders, and so does the staged tree read
# through its sysroot, as a cross build reads a staged target tree.
pkgconf_folders(moved_folders)
set(ENV{PKG_CONFIG_PATH} ${staged_prefix}/${libdir}/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${staged})
pkgconf_folders(staged_folders)
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
foreach(case "moved|${moved_folders}|${prefix}" "staged|${staged_folders}|${staged_prefix}")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 folders)
  list(GET case 2 expected_prefix)
  file(REAL_PATH ${expected_prefix} expected_prefix)
  if(NOT folders STREQUAL "include=${expected_prefix}/include lib=${expected_prefix}/${libdir}")
    message(FATAL_ERROR "pkg-config for the ${name} prefix ${expected_prefix} gives ${folders}")
  endif()
endforeach()
# The header is the one source of the version: the package's version file
# and the pkg-config file must say the same.
file(STRINGS ${prefix}/include/zelq_platform.h header_version
     REGEX "^#define ZELQ_PLATFORM_VERSION_STRING ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" header_version "${header_version}")
run(pkg-config --modversion zelq_platform)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL header_version)
  message(FATAL_ERROR "pkg-config says version ${pc_version}, the header ${header_version}")
endif()
# pkg-config names the library alone; the linker must also find the liblog
# that the library needs, which an unpacked one's folder tells it.
set(rpath_link "")
if(LIBLOG_DIR)
  set(rpath_link -Wl,-rpath-link,${LIBLOG_DIR})
endif()
run(${CC} ${c_flags} -std=c99 -pedantic -Wall -Wextra -Werror ${cflags}
    ${SOURCE_DIR}/client.c ${libs} ${rpath_link} -o ${WORK_DIR}/c99_client)
set(ENV{LD_LIBRARY_PATH} ${library_path})
run(${emulator} ${WORK_DIR}/c99_client)
expect_output("${run_output}" "^c99 client 99 \\(13\\)\n$")
unset(ENV{LD_LIBRARY_PATH})

# C++ through find_package from the moved install, with the client's
# toolchain file and CMAKE_PREFIX_PATH alone (and there an unpacked liblog's root);
# the imported targets carry the include folder and liblog's location.
set(compiler_args "")
if(NOT TOOLCHAIN AND CXX)
  set(compiler_args -DCMAKE_CXX_COMPILER=${CXX})
endif()
# A list, which one command-line argument through run() cannot carry.
file(WRITE ${WORK_DIR}/prefixes.cmake "set(CMAKE_PREFIX_PATH \"${package_prefixes}\" CACHE PATH \"\")\n")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx -G ${GENERATOR} ${client_toolchain_args}
    ${compiler_args} -C ${WORK_DIR}/prefixes.cmake)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cxx)
set(ENV{LD_LIBRARY_PATH} ${library_path})
run(${emulator} ${WORK_DIR}/cxx/cxx_client)
expect_output("${run_output}" "^c\\+\\+ client: 2 units, 0\\.5 ms, header ${header_version}, package ${header_version}\n$")
message(STATUS "installed ${BUILD_DIR} (${GENERATOR}); both clients built against it and ran")
