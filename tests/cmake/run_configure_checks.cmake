# Configures the tree TREE in ways a new user might, each of which must
# fail with a message that says what to do, or succeed saying what it did.
# Given TOOLCHAIN, a target's toolchain file for which no liblog is
# installed, only the cases of that target's build.
# Run as: cmake -DTREE=... -DWORK_DIR=... [-DREADELF=...] [-DTOOLCHAIN=...] -P run_configure_checks.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE ${WORK_DIR})
set(no_ndk --unset=ANDROID_NDK --unset=ANDROID_NDK_HOME --unset=ANDROID_NDK_ROOT)
# Stand-in NDKs whose toolchain files set the host's compilers and say that
# they were reached, once for the configure and once in each compiler
# check, which runs the toolchain files again in a project of its own. As
# the NDK's does, each sets the list of variables those checks are handed,
# replacing what was set before it.
set(fake_ndk ${WORK_DIR}/fake-ndk)
set(other_fake_ndk ${WORK_DIR}/other-fake-ndk)
foreach(ndk_pair "${fake_ndk}|the NDK's" "${other_fake_ndk}|the other NDK's")
  string(REPLACE "|" ";" ndk_pair "${ndk_pair}")
  list(GET ndk_pair 0 ndk_folder)
  list(GET ndk_pair 1 ndk_words)
  file(WRITE ${ndk_folder}/build/cmake/android.toolchain.cmake
       "set(CMAKE_C_COMPILER cc)\nset(CMAKE_CXX_COMPILER c++)\n"
       "set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANDROID_ABI ANDROID_PLATFORM ANDROID_STL)\n"
       "message(STATUS \"${ndk_words} toolchain file was reached\")\n")
  file(WRITE ${ndk_folder}/source.properties "Pkg.Desc = Android NDK\nPkg.Revision = 25.2.9519653\n")
endforeach()
# An NDK older than r23.
set(old_fake_ndk ${WORK_DIR}/old-fake-ndk)
file(COPY ${fake_ndk}/build DESTINATION ${old_fake_ndk})
file(WRITE ${old_fake_ndk}/source.properties "Pkg.Desc = Android NDK\nPkg.Revision = 22.1.7171670\n")

# zelq_configure(NAME SUCCEEDS|FAILS EXPECTED [UNEXPECTED] -- ENV... -- ARGS...)
function(zelq_configure name outcome expected unexpected)
  cmake_parse_arguments(ARG "" "" "ENV;ARGS" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENV}
                          ${CMAKE_COMMAND} -S ${TREE} -B ${WORK_DIR}/${name} -DZELQ_BUILD_TESTS=OFF
                          -DZELQ_BUILD_EXAMPLES=OFF ${ARG_ARGS}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if((outcome STREQUAL "FAILS") EQUAL (status EQUAL 0))
    message(FATAL_ERROR "${name}: configure should have ${outcome}:\n${out}")
  endif()
  if(NOT flat MATCHES "${expected}")
    message(FATAL_ERROR "${name}: expected a message matching '${expected}':\n${out}")
  endif()
  if(unexpected AND flat MATCHES "${unexpected}")
    message(FATAL_ERROR "${name}: the message '${unexpected}' does not belong here:\n${out}")
  endif()
  message(STATUS "${name}: ${outcome} as it should")
endfunction()

if(TOOLCHAIN)
  # A target build that finds no liblog warns, naming both ways out; asked
  # for the fallback, it says so quietly.
  zelq_configure(target_without_liblog SUCCEEDS
    "CMake Warning .*no Android log library \\(liblog\\) was found for this target.*ZELQ_LIBLOG_ROOT.*ZELQ_LOG_SINK=fallback"
    "" ARGS -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  zelq_configure(target_fallback_asked_for SUCCEEDS
    "system log sink: fallback \\(standard error\\), as asked" "CMake Warning"
    ARGS -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DZELQ_LOG_SINK=fallback)
  return()
endif()
zelq_configure(unknown_sink FAILS
  "ZELQ_LOG_SINK is \"bogus\"; it must be auto \\(liblog where one is found, else the fallback\\), liblog or fallback"
  "" ARGS -DZELQ_LOG_SINK=bogus)
zelq_configure(fallback_asked_for SUCCEEDS "system log sink: fallback \\(standard error\\), as asked"
  "no liblog found" ARGS -DZELQ_LOG_SINK=fallback)
# The sink asked for wins over a liblog given in full (the library and its
# headers): the build has no liblog.
execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE host_triplet
                OUTPUT_STRIP_TRAILING_WHITESPACE)
zelq_configure(fallback_over_a_given_liblog SUCCEEDS
  "system log sink: fallback \\(standard error\\), as asked" "system log sink: liblog"
  ARGS -DZELQ_LOG_SINK=fallback
       -DZELQ_LIBLOG_LIBRARY=/usr/lib/${host_triplet}/android/liblog.so
       -DZELQ_LIBLOG_INCLUDE_DIR=/usr/include/android)
zelq_configure(static_asked_for FAILS "is a shared library only; BUILD_SHARED_LIBS=OFF cannot make it static"
  "" ARGS -DBUILD_SHARED_LIBS=OFF)
zelq_configure(ndk_missing FAILS "No Android NDK: set ANDROID_NDK \\(or ANDROID_NDK_HOME or ANDROID_NDK_ROOT\\)"
  "" ENV ${no_ndk} ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
# Each form that names the NDK reaches its toolchain file through the
# compiler checks: the environment, the command line, a user's preset.
foreach(variable ANDROID_NDK ANDROID_NDK_HOME ANDROID_NDK_ROOT)
  zelq_configure(ndk_from_environment_${variable} SUCCEEDS "the NDK's toolchain file was reached"
    "No Android NDK" ENV ${no_ndk} ${variable}=${fake_ndk}
    ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
  zelq_configure(ndk_from_cache_${variable} SUCCEEDS "the NDK's toolchain file was reached"
    "No Android NDK" ENV ${no_ndk}
    ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake
         -D${variable}=${fake_ndk})
endforeach()
# A CMakeUserPresets.json beside a copy of the sources, inheriting the
# project's NDK preset and naming the NDK in its cacheVariables.
set(user_tree ${WORK_DIR}/user-preset-tree)
file(COPY ${TREE}/CMakeLists.txt ${TREE}/CMakePresets.json ${TREE}/cmake ${TREE}/include
     ${TREE}/src DESTINATION ${user_tree})
file(WRITE ${user_tree}/CMakeUserPresets.json "{
  \"version\": 6,
  \"configurePresets\": [{\"name\": \"mine\", \"inherits\": \"android-ndk\",
    \"cacheVariables\": {\"ANDROID_NDK\": \"${fake_ndk}\"}}]
}
")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${no_ndk} ${CMAKE_COMMAND} --preset mine
                WORKING_DIRECTORY ${user_tree} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "the NDK's toolchain file was reached")
  message(FATAL_ERROR "ndk_from_user_preset: configure should have succeeded:\n${out}")
endif()
message(STATUS "ndk_from_user_preset: SUCCEEDS as it should")
# A tree configured with the NDK named in the environment regenerates in a
# shell where none is named.
zelq_configure(ndk_regenerates_first SUCCEEDS "the NDK's toolchain file was reached" ""
  ENV ${no_ndk} ANDROID_NDK=${fake_ndk}
  ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${no_ndk} ${CMAKE_COMMAND} ${WORK_DIR}/ndk_regenerates_first
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR out MATCHES "No Android NDK")
  message(FATAL_ERROR "ndk_regenerates: a reconfigure without the variable failed:\n${out}")
endif()
message(STATUS "ndk_regenerates: SUCCEEDS as it should")
# A value given to CMake wins over the environment, which is reported.
foreach(variable ANDROID_NDK ANDROID_NDK_HOME ANDROID_NDK_ROOT)
  zelq_configure(ndk_command_line_wins_${variable} SUCCEEDS
    "the NDK's toolchain file was reached.*${variable} is ${fake_ndk}, which is the NDK used; the environment's ANDROID_NDK \\(${other_fake_ndk}\\) is not"
    "the other NDK's" ENV ${no_ndk} ANDROID_NDK=${other_fake_ndk}
    ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake
         -D${variable}=${fake_ndk})
endforeach()
zelq_configure(ndk_folder_missing FAILS "ANDROID_NDK is ${WORK_DIR}/no-such-ndk, which does not exist"
  "CMAKE_(MAKE_PROGRAM|C_COMPILER|CXX_COMPILER)" ENV ${no_ndk} ANDROID_NDK=${WORK_DIR}/no-such-ndk
  ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
zelq_configure(ndk_older_than_r23 FAILS "ANDROID_NDK is ${old_fake_ndk}, NDK r22: the library needs NDK r23 or later"
  "toolchain file was reached" ENV ${no_ndk} ANDROID_NDK=${old_fake_ndk}
  ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)
# A tree reconfigured with another -DANDROID_NDK keeps that one, not the first.
zelq_configure(ndk_changed_first SUCCEEDS "the NDK's toolchain file was reached" ""
  ENV ${no_ndk} ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake
                     -DANDROID_NDK=${fake_ndk})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${no_ndk} ${CMAKE_COMMAND} ${WORK_DIR}/ndk_changed_first
                        -DANDROID_NDK=${other_fake_ndk}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(STRINGS ${WORK_DIR}/ndk_changed_first/CMakeCache.txt kept REGEX "^ZELQ_ANDROID_NDK:")
if(NOT status EQUAL 0 OR NOT out MATCHES "the other NDK's toolchain file was reached"
   OR NOT kept STREQUAL "ZELQ_ANDROID_NDK:PATH=${other_fake_ndk}")
  message(FATAL_ERROR "ndk_changed: a reconfigure with another ANDROID_NDK kept '${kept}':\n${out}")
endif()
message(STATUS "ndk_changed: SUCCEEDS as it should")
zelq_configure(ndk_not_an_ndk FAILS "ANDROID_NDK_ROOT is ${WORK_DIR}, which is not an NDK"
  "CMAKE_(MAKE_PROGRAM|C_COMPILER|CXX_COMPILER)" ENV ${no_ndk} ANDROID_NDK_ROOT=${WORK_DIR}
  ARGS -DCMAKE_TOOLCHAIN_FILE=${TREE}/cmake/toolchains/android-ndk.cmake)

# Every option refuses what it cannot use, naming itself and what it takes.
foreach(case
    "ZELQ_SANITIZE|adress|empty, address;undefined, address, undefined or thread"
    "ZELQ_SANITIZE|memory|empty, address;undefined, address, undefined or thread"
    "ZELQ_STRESS_SCALE|abc|a positive number"
    "ZELQ_STRESS_SCALE|0|a positive number"
    "ZELQ_TEST_TIMEOUT|-5|a positive whole number of seconds"
    "ZELQ_TEST_TIMEOUT|1.5|a positive whole number of seconds"
    "ZELQ_LIBLOG_ROOT|${WORK_DIR}/no-such-root|which does not exist"
    "ZELQ_LIBLOG_ROOT|${WORK_DIR}|which holds no liblog")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 option)
  list(GET case 1 value)
  list(GET case 2 accepted)
  string(MAKE_C_IDENTIFIER "${option}_${value}" name)
  string(REGEX REPLACE "([][.*+?()^$|\\\\])" "\\\\\\1" value_pattern "${value}")
  string(REGEX REPLACE "([][.*+?()^$|\\\\])" "\\\\\\1" accepted_pattern "${accepted}")
  zelq_configure(${name} FAILS "${option} is \"${value_pattern}\"[;,] [^\n]*${accepted_pattern}" ""
    ARGS "-D${option}=${value}")
endforeach()
zelq_configure(stress_scale_fraction SUCCEEDS "Generating done" "" ARGS -DZELQ_STRESS_SCALE=0.25)

# Boolean options take CMake's boolean words only: "0N" is not OFF.
foreach(option ZELQ_WERROR ZELQ_INSTALL ZELQ_BUILD_TESTS ZELQ_BUILD_EXAMPLES ZELQ_BUILD_BENCHMARKS)
  zelq_configure(${option}_0N FAILS "${option} is \"0N\"; it must be ON or OFF" ""
    ARGS "-D${option}=0N")
endforeach()
zelq_configure(boolean_words SUCCEEDS "Generating done" ""
  ARGS -DZELQ_WERROR=yes -DZELQ_INSTALL=Off -DZELQ_BUILD_BENCHMARKS=0)

# Reconfiguring a tree gives what a fresh tree given the same options gives:
# the same outcome and the same sink line or error. Each row configures a
# tree with FIRST, then again with SECOND, and a fresh tree with FIRST and
# SECOND (a -D given once stays in the cache, as in the reconfigured tree).
set(empty_root ${WORK_DIR}/empty-root)
file(MAKE_DIRECTORY ${empty_root})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${TREE} -B ${WORK_DIR}/probe -DZELQ_BUILD_TESTS=OFF
                        -DZELQ_BUILD_EXAMPLES=OFF -DZELQ_LOG_SINK=liblog
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
file(STRINGS ${WORK_DIR}/probe/CMakeCache.txt system_liblog REGEX "^ZELQ_LIBLOG_LIBRARY:")
string(REGEX REPLACE "^[^=]*=" "" system_liblog "${system_liblog}")
if(NOT status EQUAL 0 OR NOT EXISTS "${system_liblog}")
  message(FATAL_ERROR "the reconfigure rows need the host's liblog (android-liblog-dev)")
endif()
get_filename_component(system_liblog_dir ${system_liblog} DIRECTORY)
get_filename_component(triplet ${system_liblog_dir} DIRECTORY)
get_filename_component(triplet ${triplet} NAME)
# A liblog of its own elsewhere: an unpacked root, and a bare library file.
set(own_root ${WORK_DIR}/own-root)
file(COPY ${system_liblog} DESTINATION ${own_root}/usr/lib/${triplet}/android FOLLOW_SYMLINK_CHAIN)
file(COPY /usr/include/android/android DESTINATION ${own_root}/usr/include/android)
# A root whose headers stand elsewhere (the NDK's usr/include/android/log.h).
set(headers_elsewhere_root ${WORK_DIR}/headers-elsewhere-root)
file(COPY ${system_liblog} DESTINATION ${headers_elsewhere_root}/usr/lib/${triplet}/android
     FOLLOW_SYMLINK_CHAIN)
file(COPY /usr/include/android/android DESTINATION ${headers_elsewhere_root}/usr/include)
set(own_library ${WORK_DIR}/own-library/liblog.so)
file(COPY ${system_liblog} DESTINATION ${WORK_DIR}/own-library FOLLOW_SYMLINK_CHAIN)
# The first 20 bytes of an ELF shared library for 32-bit ARM (e_machine
# 0x28), which is all configure reads of it.
set(arm_library ${WORK_DIR}/arm-library/liblog.so)
file(MAKE_DIRECTORY ${WORK_DIR}/arm-library)
execute_process(COMMAND printf "\\177ELF\\001\\001\\001\\000\\000\\000\\000\\000\\000\\000\\000\\000\\003\\000\\050\\000"
                OUTPUT_FILE ${arm_library})

function(zelq_outcome build_dir args result)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${TREE} -B ${build_dir} -DZELQ_BUILD_TESTS=OFF
                          -DZELQ_BUILD_EXAMPLES=OFF ${args}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  string(REGEX MATCH "system log sink: [a-z]+ \\([^)]*\\)(, as asked)?|ZELQ_[A-Z_]+ is \"[^\"]*\", which [a-z ]+" what "${out}")
  set(${result} "status ${status}: ${what}" PARENT_SCOPE)
endfunction()

foreach(row
    "to_fallback||-DZELQ_LOG_SINK=fallback|status 0: system log sink: fallback \\(standard error\\), as asked"
    "to_auto|-DZELQ_LOG_SINK=fallback|-DZELQ_LOG_SINK=auto|status 0: system log sink: liblog \\(${system_liblog}\\)"
    "to_empty_root||-DZELQ_LIBLOG_ROOT=${empty_root}|status 1: ZELQ_LIBLOG_ROOT is \"${empty_root}\", which holds no liblog"
    "to_missing_root_fallback||-DZELQ_LOG_SINK=fallback^-DZELQ_LIBLOG_ROOT=/no/such/root|status 1: ZELQ_LIBLOG_ROOT is \"/no/such/root\", which does not exist"
    "to_own_root||-DZELQ_LIBLOG_ROOT=${own_root}|status 0: system log sink: liblog \\(${own_root}/usr/lib/${triplet}/android/liblog.so\\)"
    "to_root_headers_elsewhere||-DZELQ_LIBLOG_ROOT=${headers_elsewhere_root}|status 1: ZELQ_LIBLOG_ROOT is \"${headers_elsewhere_root}\", which holds no liblog"
    "from_own_root|-DZELQ_LIBLOG_ROOT=${own_root}|-DZELQ_LIBLOG_ROOT=|status 0: system log sink: liblog \\(${system_liblog}\\)"
    "to_own_library||-DZELQ_LIBLOG_LIBRARY=${own_library}|status 0: system log sink: liblog \\(${own_library}\\)"
    "to_missing_library||-DZELQ_LIBLOG_LIBRARY=/no/such/liblog.so|status 1: ZELQ_LIBLOG_LIBRARY is \"/no/such/liblog.so\", which does not exist"
    "own_library_then_sink|-DZELQ_LIBLOG_LIBRARY=${own_library}|-DZELQ_LOG_SINK=liblog|status 0: system log sink: liblog \\(${own_library}\\)"
    "own_library_then_root|-DZELQ_LIBLOG_LIBRARY=${own_library}|-DZELQ_LIBLOG_ROOT=${own_root}|status 0: system log sink: liblog \\(${own_library}\\)"
    "to_library_folder||-DZELQ_LIBLOG_LIBRARY=${WORK_DIR}/own-library|status 1: ZELQ_LIBLOG_LIBRARY is \"${WORK_DIR}/own-library\", which is a folder"
    "to_foreign_library||-DZELQ_LIBLOG_LIBRARY=${arm_library}|status 1: ZELQ_LIBLOG_LIBRARY is \"${arm_library}\", which is built for another machine ?")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 first)
  list(GET row 2 second)
  list(GET row 3 expected)
  string(REPLACE "^" ";" first "${first}")
  string(REPLACE "^" ";" second "${second}")
  zelq_outcome(${WORK_DIR}/reconfigure_${name} "${first}" first_outcome)
  if(NOT first_outcome MATCHES "^status 0: ")
    message(FATAL_ERROR "reconfigure ${name}: the first configure failed: ${first_outcome}")
  endif()
  zelq_outcome(${WORK_DIR}/reconfigure_${name} "${second}" reconfigured)
  zelq_outcome(${WORK_DIR}/fresh_${name} "${first};${second}" fresh)
  if(NOT reconfigured STREQUAL fresh OR NOT fresh MATCHES "^${expected}$")
    message(FATAL_ERROR "reconfigure ${name}: reconfigured gives '${reconfigured}', a fresh tree "
                        "'${fresh}'; both must match '${expected}'")
  endif()
  message(STATUS "reconfigure ${name}: ${fresh}, as a fresh tree")
endforeach()

# A sysroot build (CMAKE_SYSROOT, the Yocto and Buildroot way) finds
# Debian's liblog under the sysroot, and the installed library's RUNPATH is
# the one README.md's "Load-time dependencies" gives. The sysroot here is the host's
# own root seen through links, so that the host compiler works in it.
set(sysroot ${WORK_DIR}/sysroot)
file(MAKE_DIRECTORY ${sysroot})
foreach(folder usr lib lib64 bin)
  if(EXISTS /${folder})
    file(CREATE_LINK /${folder} ${sysroot}/${folder} SYMBOLIC)
  endif()
endforeach()
zelq_configure(sysroot_liblog SUCCEEDS
  "system log sink: liblog \\(${sysroot}/usr/lib/${triplet}/android/liblog.so\\)" ""
  ARGS -G Ninja -DCMAKE_SYSROOT=${sysroot})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/sysroot_liblog --target zelq_platform
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
execute_process(COMMAND ${READELF} -dW ${WORK_DIR}/sysroot_liblog/libzelq_platform.so
                OUTPUT_VARIABLE dynamic)
if(NOT status EQUAL 0 OR NOT dynamic MATCHES "RUNPATH[^\n]*\\[/usr/lib/${triplet}/android\\]")
  message(FATAL_ERROR "sysroot_liblog: the library's RUNPATH must be /usr/lib/${triplet}/android "
                      "(build status ${status}):\n${out}\n${dynamic}")
endif()
message(STATUS "sysroot_liblog: RUNPATH /usr/lib/${triplet}/android, as on the target")

# An absolute CMAKE_INSTALL_INCLUDEDIR (GNUInstallDirs allows one) is
# written into the pkg-config file as it is, beside the relocatable prefix
# and libdir. Staged with DESTDIR, so that nothing lands outside this folder.
set(absolute_include /opt/zelq-absolute-include)
set(stage ${WORK_DIR}/absolute-stage)
zelq_configure(absolute_includedir SUCCEEDS "Generating done" ""
  ARGS -DZELQ_LOG_SINK=fallback -DCMAKE_INSTALL_INCLUDEDIR=${absolute_include})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/absolute_includedir
                        --target zelq_platform RESULT_VARIABLE build_status OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage}
                        ${CMAKE_COMMAND} --install ${WORK_DIR}/absolute_includedir
                        --prefix /opt/zelq-absolute RESULT_VARIABLE install_status OUTPUT_QUIET)
set(pc "")
if(EXISTS ${stage}/opt/zelq-absolute/lib/pkgconfig/zelq_platform.pc)
  file(READ ${stage}/opt/zelq-absolute/lib/pkgconfig/zelq_platform.pc pc)
endif()
if(NOT build_status EQUAL 0 OR NOT install_status EQUAL 0
   OR NOT pc MATCHES "\nincludedir=${absolute_include}\n"
   OR NOT pc MATCHES "\nlibdir=\\\${prefix}/lib\n"
   OR NOT EXISTS ${stage}${absolute_include}/zelq_platform.h)
  message(FATAL_ERROR "absolute_includedir: the pkg-config file must name ${absolute_include} "
                      "as it is, and the header must be there (build ${build_status}, install "
                      "${install_status}):\n${pc}")
endif()
message(STATUS "absolute_includedir: includedir=${absolute_include}, the prefix relocatable")

# A relative include folder other than include: a C99 client built with
# what pkg-config gives finds the header there (a .pc that named
# ${prefix}/include would not).
set(nested_prefix ${WORK_DIR}/nested-prefix)
zelq_configure(nested_includedir SUCCEEDS "Generating done" ""
  ARGS -DZELQ_LOG_SINK=fallback -DCMAKE_INSTALL_INCLUDEDIR=include/zelq)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/nested_includedir
                        --target zelq_platform RESULT_VARIABLE build_status OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WORK_DIR}/nested_includedir
                        --prefix ${nested_prefix} RESULT_VARIABLE install_status OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${nested_prefix}/lib/pkgconfig
                        pkg-config --cflags --libs zelq_platform
                RESULT_VARIABLE pc_status OUTPUT_VARIABLE pc_flags ERROR_VARIABLE pc_flags
                OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
execute_process(COMMAND cc -std=c99 -Wall -Werror ${TREE}/tests/consumer/client.c ${pc_flags}
                        -o ${WORK_DIR}/nested-client
                RESULT_VARIABLE client_status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT build_status EQUAL 0 OR NOT install_status EQUAL 0 OR NOT pc_status EQUAL 0
   OR NOT client_status EQUAL 0 OR NOT EXISTS ${nested_prefix}/include/zelq/zelq_platform.h)
  message(FATAL_ERROR "nested_includedir: a pkg-config client of a prefix with include/zelq "
                      "did not build (build ${build_status}, install ${install_status}, "
                      "pkg-config ${pc_status}: ${pc_flags}):\n${out}")
endif()
message(STATUS "nested_includedir: a pkg-config client found the header in include/zelq")
