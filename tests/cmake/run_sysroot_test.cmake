# A target image built the Yocto and Buildroot way. A sysroot holds
# Debian's C library and liblog for the target (copied from the host's
# multiarch packages). The library is built against it (CMAKE_SYSROOT),
# installed into it by DESTDIR, and consumed from it by a CMake client
# (a toolchain file of its own, find modes ONLY) and a C99 client
# (PKG_CONFIG_SYSROOT_DIR). A client whose liblog lies outside the sysroot
# is told to name it. The sysroot is then moved, as an image is
# copied to a device, and both clients run under the emulator with it as
# their root: a search path that names the sysroot no longer resolves. The
# C99 client runs with the host's libraries of the target hidden, so a file
# the image lacks is missing (see run_in_image for the C++ client).
# Run as: cmake -DTREE=... -DWORK_DIR=... -DTOOLCHAIN=... -DARCH=armhf|arm64
#               -DPROCESSOR=arm|aarch64 -DTRIPLET=... -DEMULATOR=qemu-arm|qemu-aarch64 -DCC=... -DCXX=...
#               -DC_FLAGS=... ("|"-separated) -DSOURCE_DIR=... -DREADELF=...
#               -P run_sysroot_test.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

string(REPLACE "|" ";" c_flags "${C_FLAGS}")
file(REMOVE_RECURSE ${WORK_DIR})
set(sysroot ${WORK_DIR}/sysroot)
file(MAKE_DIRECTORY ${sysroot}/usr/lib)
# Debian's merged /usr: /lib is a link to usr/lib.
file(CREATE_LINK usr/lib ${sysroot}/lib SYMBOLIC)

# Each file (or link) of the packages, at its folder's real path.
foreach(package libc6 libgcc-s1 libstdc++6 android-liblog android-liblog-dev)
  run("dpkg-query -L ${package}:${ARCH}" dpkg-query -L ${package}:${ARCH})
  string(REPLACE "\n" ";" paths "${run_output}")
  foreach(path IN LISTS paths)
    if(path STREQUAL "" OR path MATCHES "^/usr/share/"
       OR (IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
       OR NOT (EXISTS "${path}" OR IS_SYMLINK "${path}"))
      continue()
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    file(REAL_PATH ${folder} folder)
    file(COPY ${path} DESTINATION ${sysroot}${folder})
  endforeach()
endforeach()

# The library, built against the sysroot and installed into it.
set(build ${WORK_DIR}/library)
run("the library's configure" ${CMAKE_COMMAND} -S ${TREE} -B ${build} -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DCMAKE_SYSROOT=${sysroot} -DCMAKE_INSTALL_PREFIX=/usr -DZELQ_LOG_SINK=liblog
    -DZELQ_BUILD_TESTS=OFF -DZELQ_BUILD_EXAMPLES=OFF -DZELQ_WERROR=ON)
run("the library's build" ${CMAKE_COMMAND} --build ${build})
set(ENV{DESTDIR} ${sysroot})
run("the install into the sysroot" ${CMAKE_COMMAND} --install ${build})
unset(ENV{DESTDIR})
file(REMOVE_RECURSE ${build})

file(GLOB_RECURSE library ${sysroot}/usr/lib/libzelq_platform.so)
file(GLOB_RECURSE pc_file ${sysroot}/usr/lib/zelq_platform.pc)
if(NOT library OR NOT pc_file)
  message(FATAL_ERROR "nothing installed under ${sysroot}/usr/lib: '${library}' '${pc_file}'")
endif()
# The library's search paths, from readelf -dW output: exactly one
# RUNPATH, liblog's folder on the target.
set(expected "(RUNPATH) Library runpath: [/usr/lib/${TRIPLET}/android]")
function(runpath_problem dynamic result)
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*" search_paths "${dynamic}")
  string(REGEX REPLACE " +" " " search_paths "${search_paths}")
  set(${result} "" PARENT_SCOPE)
  if(NOT search_paths STREQUAL expected)
    set(${result} "carries '${search_paths}', not '${expected}'" PARENT_SCOPE)
  endif()
endfunction()
# The verdict fed what it must refuse: another folder, the folder with the
# sysroot, an RPATH, a second entry, none.
set(dynamic_entry " 0x000000000000001d (RUNPATH)            Library runpath: [@]\n")
foreach(wrong "/usr/lib/${TRIPLET}" "${sysroot}/usr/lib/${TRIPLET}/android" "RPATH"
              "/usr/lib/${TRIPLET}/android:/tmp" "")
  if(wrong STREQUAL "RPATH")
    string(REPLACE "(RUNPATH)            Library runpath: [@]"
           "(RPATH)              Library rpath: [/usr/lib/${TRIPLET}/android]" case "${dynamic_entry}")
  elseif(wrong STREQUAL "")
    set(case " 0x0000000000000001 (NEEDED)             Shared library: [liblog.so.0]\n")
  else()
    string(REPLACE "@" "${wrong}" case "${dynamic_entry}")
  endif()
  runpath_problem("${case}" problem)
  if(NOT problem)
    message(FATAL_ERROR "the RUNPATH verdict took a library that carries: ${case}")
  endif()
endforeach()
string(REPLACE "@" "/usr/lib/${TRIPLET}/android" case "${dynamic_entry}")
runpath_problem("${case}" problem)
if(problem)
  message(FATAL_ERROR "the RUNPATH verdict refused the expected RUNPATH: ${problem}")
endif()
run("readelf" ${READELF} -dW ${library})
runpath_problem("${run_output}" problem)
if(problem)
  message(FATAL_ERROR "the library in the sysroot ${problem}")
endif()

# C++: the client's own toolchain file, everything under the sysroot.
list(JOIN c_flags " " client_flags)
file(WRITE ${WORK_DIR}/client-toolchain.cmake
     "set(CMAKE_SYSTEM_NAME Linux)\n"
     "set(CMAKE_SYSTEM_PROCESSOR ${PROCESSOR})\n"
     "set(CMAKE_C_COMPILER ${CC})\n"
     "set(CMAKE_CXX_COMPILER ${CXX})\n"
     "set(CMAKE_C_FLAGS_INIT \"${client_flags}\")\n"
     "set(CMAKE_CXX_FLAGS_INIT \"${client_flags}\")\n"
     "set(CMAKE_SYSROOT ${sysroot})\n"
     "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n"
     "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)\n"
     "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)\n"
     "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)\n")
run("the C++ client's configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/client-toolchain.cmake)
run("the C++ client's build" ${CMAKE_COMMAND} --build ${WORK_DIR}/cxx)

# A liblog outside the sysroot. With find modes ONLY, a CMAKE_PREFIX_PATH
# folder is looked in only under the sysroot, so the client's configure
# stops; its message names ZELQ_LIBLOG_LIBRARY, which then works.
set(liblog_folder ${sysroot}/usr/lib/${TRIPLET}/android)
set(vendor_folder ${WORK_DIR}/vendor/usr/lib/${TRIPLET}/android)
file(MAKE_DIRECTORY ${WORK_DIR}/vendor/usr/lib/${TRIPLET})
file(RENAME ${liblog_folder} ${vendor_folder})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx -B ${WORK_DIR}/cxx-vendor -G Ninja
                        -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/client-toolchain.cmake
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/vendor
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
if(status EQUAL 0 OR NOT flat MATCHES "MODE_LIBRARY is ONLY [^.]*: there, set ZELQ_LIBLOG_LIBRARY")
  message(FATAL_ERROR "a client in ONLY mode with liblog outside the sysroot configured, or "
                      "without naming ZELQ_LIBLOG_LIBRARY (status ${status}):\n${out}")
endif()
run("the configure naming ZELQ_LIBLOG_LIBRARY" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cxx
    -B ${WORK_DIR}/cxx-vendor -DZELQ_LIBLOG_LIBRARY=${vendor_folder}/liblog.so)
run("its build" ${CMAKE_COMMAND} --build ${WORK_DIR}/cxx-vendor)
file(RENAME ${vendor_folder} ${liblog_folder})

# C99: pkg-config reads the sysroot's file and puts the sysroot before its folders.
get_filename_component(pc_folder ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${sysroot})
set(ENV{PKG_CONFIG_LIBDIR} ${pc_folder})
unset(ENV{PKG_CONFIG_PATH})
run("pkg-config" pkg-config --cflags --libs zelq_platform)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run("the C99 client's build" ${CC} ${c_flags} --sysroot=${sysroot} -std=c99 -pedantic -Wall -Wextra -Werror
    ${SOURCE_DIR}/client.c ${pc_flags} -o ${WORK_DIR}/c99_client)

# The image moves; the clients run under the emulator with it as their
# root. qemu's -L falls back to the host's file where the image lacks one,
# so for the C99 client's runs the host's folder of the target's libraries
# is hidden (an empty tmpfs over it, in a mount namespace of the run's
# own): what the image lacks, nothing supplies (the C++ client's, below).
set(image ${WORK_DIR}/image)
file(RENAME ${sysroot} ${image})
unset(ENV{LD_LIBRARY_PATH})
set(in_namespace unshare --mount --propagation private)
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT user STREQUAL "0")
  set(in_namespace unshare --map-root-user --mount --propagation private)
endif()
function(run_in_image program status_variable output_variable)
  set(hide "mount -t tmpfs empty /usr/lib/${TRIPLET} && ")
  # The C++ client names liblog's folder in a RUNPATH of its own. With the
  # host's folder hidden, glibc's loader under qemu's -L never looks for
  # liblog in the image's (qemu 7.2), so that client runs with the host's
  # folder in place.
  if(program MATCHES "cxx")
    set(hide "")
  endif()
  execute_process(COMMAND ${in_namespace} sh -c "${hide}exec \"$@\"" sh
                          ${EMULATOR} -L ${image} ${WORK_DIR}/${program}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${status_variable} "${status}" PARENT_SCOPE)
  set(${output_variable} "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()
execute_process(COMMAND ${in_namespace} true RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "no mount namespace of its own for the image's runs (${in_namespace}): "
                      "${err}")
endif()
file(STRINGS ${image}/usr/include/zelq_platform.h header_version
     REGEX "^#define ZELQ_PLATFORM_VERSION_STRING ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" header_version "${header_version}")
set(c99_output "^c99 client 99 \\(13\\)\n$")
foreach(client "c99_client|${c99_output}"
               "cxx/cxx_client|^c\\+\\+ client: 2 units, 0\\.5 ms, header ${header_version}, package ${header_version}\n$")
  string(REPLACE "|" ";" client "${client}")
  list(GET client 0 program)
  list(GET client 1 pattern)
  # Standard output alone: the log library writes its records to standard error.
  run_in_image(${program} status out)
  if(NOT status EQUAL 0 OR NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "${program} under ${EMULATOR} -L ${image} exited ${status}, printed:\n"
                        "${out}\n${run_errors}")
  endif()
endforeach()

# The image without its C library, its loader or its liblog: the run fails.
file(GLOB loader ${image}/usr/lib/${TRIPLET}/ld-linux*.so.*)
foreach(part "the C library|${image}/usr/lib/${TRIPLET}/libc.so.6" "the loader|${loader}"
             "liblog|${image}/usr/lib/${TRIPLET}/android")
  string(REPLACE "|" ";" part "${part}")
  list(GET part 0 what)
  list(GET part 1 path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "the image holds no ${what} (${path})")
  endif()
  file(RENAME ${path} ${path}.away)
  run_in_image(c99_client status out)
  file(RENAME ${path}.away ${path})
  if(status EQUAL 0 OR out MATCHES "${c99_output}")
    message(FATAL_ERROR "without ${what}, the C99 client still ran from the image: a file "
                        "outside it was used (exit ${status}):\n${out}")
  endif()
endforeach()
message(STATUS "built into a sysroot, installed there, consumed from it; both clients ran from "
               "the moved image, and the C99 client failed without its C library, loader or liblog")
