# Makes a stand-in for the Android NDK, for machines that have none: the
# NDK's layout, with Debian's clang and lld as its compilers and linker, a
# sysroot of bionic's public headers, stub libraries made from bionic's map
# files (stub_libraries.cmake) and start-up objects built from bionic's own
# sources, and a toolchain file of the NDK's shape (android.toolchain.cmake
# beside this file). It is test equipment: what it builds is checked as
# Android's loader and an app's packaging read it, never run.
#
# What it does not have: compiler-rt's builtins, libunwind and libc++'s
# archives are empty (a library that needs code of theirs fails to link
# here, though it links with a real NDK), and the C++ headers are Debian's
# libc++ ones.
#
# Run as: cmake -DBIONIC_TREE=... -DOUT=... [-DAPI_LEVELS=21;23]
#               [-DLIBLOG_HEADER=...] -P make_stand_in_ndk.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/stub_libraries.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/abis.cmake)
if(NOT API_LEVELS)
  set(API_LEVELS 21)
endif()
if(NOT LIBLOG_HEADER)
  set(LIBLOG_HEADER /usr/include/android/android/log.h)
endif()

foreach(needed libc/include libc/kernel/uapi libc/libc.map.txt libm/libm.map.txt
               libdl/libdl.map.txt liblog/liblog.map.txt libc/arch-common/bionic/crtbegin_so.c)
  if(NOT EXISTS "${BIONIC_TREE}/${needed}")
    message(FATAL_ERROR "BIONIC_TREE is \"${BIONIC_TREE}\", which holds no ${needed}: it must be "
                        "a copy of bionic's public source (its headers, map files and start-up "
                        "sources)")
  endif()
endforeach()
if(NOT EXISTS "${LIBLOG_HEADER}")
  message(FATAL_ERROR "no liblog header at ${LIBLOG_HEADER} (Debian's android-liblog-dev has it)")
endif()
find_program(zelq_clang NAMES clang-14 clang REQUIRED)
get_filename_component(zelq_clang "${zelq_clang}" REALPATH)
get_filename_component(zelq_llvm_bin "${zelq_clang}" DIRECTORY)
execute_process(COMMAND "${zelq_clang}" -print-resource-dir OUTPUT_VARIABLE zelq_resource_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(zelq_clang_version "${zelq_resource_dir}" NAME)
set(zelq_cxx_headers "${zelq_llvm_bin}/../include/c++/v1")
if(NOT EXISTS "${zelq_cxx_headers}/atomic")
  message(FATAL_ERROR "no libc++ headers at ${zelq_cxx_headers} (Debian's libc++-14-dev has them)")
endif()

file(REMOVE_RECURSE "${OUT}")
set(toolchain_root "${OUT}/toolchains/llvm/prebuilt/linux-x86_64")
set(sysroot "${toolchain_root}/sysroot")
file(MAKE_DIRECTORY "${toolchain_root}/bin" "${sysroot}/usr/include")

# The compilers and tools are Debian's, called through the NDK's names.
# clang finds its resource folder from the name it was called by (the
# toolchain file passes -no-canonical-prefixes), so it has one here too.
foreach(tool clang clang++ ld.lld lld llvm-ar llvm-ranlib llvm-strip llvm-nm llvm-readelf
             llvm-objdump)
  file(CREATE_LINK "${zelq_llvm_bin}/${tool}" "${toolchain_root}/bin/${tool}" SYMBOLIC)
endforeach()
set(resource_dir "${toolchain_root}/lib/clang/${zelq_clang_version}")
file(MAKE_DIRECTORY "${resource_dir}/lib/linux")
file(CREATE_LINK "${zelq_resource_dir}/include" "${resource_dir}/include" SYMBOLIC)

# zelq_link_tree(FROM TO): TO gets a folder for each folder under FROM and
# a link to each file, so that several trees merge into one (the kernel's
# linux/ folder comes from two) and nothing written into TO reaches FROM.
function(zelq_link_tree from to)
  file(GLOB_RECURSE files LIST_DIRECTORIES FALSE RELATIVE "${from}" "${from}/*")
  foreach(file IN LISTS files)
    get_filename_component(folder "${to}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${from}/${file}" "${to}/${file}" SYMBOLIC)
  endforeach()
endfunction()

# The sysroot's headers: bionic's C library, the kernel's (with bionic's
# own additions), liblog's and libc++'s; each architecture's asm/ under its
# triple.
set(include "${sysroot}/usr/include")
zelq_link_tree("${BIONIC_TREE}/libc/include" "${include}")
file(GLOB entries RELATIVE "${BIONIC_TREE}/libc/kernel/uapi" "${BIONIC_TREE}/libc/kernel/uapi/*")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^asm-[a-z0-9]+$" OR entry STREQUAL "asm-generic")
    zelq_link_tree("${BIONIC_TREE}/libc/kernel/uapi/${entry}" "${include}/${entry}")
  endif()
endforeach()
zelq_link_tree("${BIONIC_TREE}/libc/kernel/android/uapi" "${include}")
file(COPY "${LIBLOG_HEADER}" DESTINATION "${include}/android")
file(MAKE_DIRECTORY "${include}/c++")
file(CREATE_LINK "${zelq_cxx_headers}" "${include}/c++/v1" SYMBOLIC)

# An empty archive, where the real NDK has a library of code.
function(zelq_empty_archive path)
  execute_process(COMMAND "${zelq_llvm_bin}/llvm-ar" rc "${path}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Compiles the start-up objects of one ABI and level as bionic builds them:
# a library's crtbegin_so.o is crtbegin_so.c with crtbrand.S (the
# .note.android.ident that names the API level), its crtend_so.o is
# crtend_so.S; a program's are crtbegin.c with crtbrand.S, and crtend.S.
function(zelq_startup_objects triple api folder)
  set(sources "${BIONIC_TREE}/libc/arch-common/bionic")
  set(flags --target=${triple}${api} -fPIC -O2 -DPLATFORM_SDK_VERSION=${api}
            "-I${BIONIC_TREE}/libc" "--sysroot=${sysroot}" -no-canonical-prefixes)
  set(work "${folder}/.crt")
  file(MAKE_DIRECTORY "${work}")
  foreach(source crtbegin_so.c crtbegin.c crtbrand.S crtend_so.S crtend.S)
    get_filename_component(name "${source}" NAME_WE)
    execute_process(COMMAND "${zelq_clang}" ${flags} -D__ASSEMBLY__ -c "${sources}/${source}"
                            -o "${work}/${name}.o" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  foreach(pair "crtbegin_so.o|crtbegin_so" "crtbegin_dynamic.o|crtbegin")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 output)
    list(GET pair 1 name)
    execute_process(COMMAND "${zelq_llvm_bin}/ld.lld" -r "${work}/${name}.o" "${work}/crtbrand.o"
                            -o "${folder}/${output}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  file(RENAME "${work}/crtend_so.o" "${folder}/crtend_so.o")
  file(RENAME "${work}/crtend.o" "${folder}/crtend_android.o")
  file(REMOVE_RECURSE "${work}")
endfunction()

foreach(library libc libm libdl liblog)
  zelq_read_map_file("${BIONIC_TREE}/${library}/${library}.map.txt" ${library})
endforeach()
foreach(abi IN LISTS zelq_android_abis)
  set(arch ${zelq_arch_${abi}})
  set(triple ${zelq_target_${abi}})
  set(folder_name ${zelq_folder_${abi}})
  set(arch_folder "${sysroot}/usr/lib/${folder_name}")
  set(asm_arch ${arch})
  if(arch STREQUAL "x86_64")
    set(asm_arch x86)
  endif()
  zelq_link_tree("${BIONIC_TREE}/libc/kernel/uapi/asm-${asm_arch}/asm"
                 "${include}/${folder_name}/asm")
  # The NDK's static archives, empty here.
  file(MAKE_DIRECTORY "${arch_folder}")
  foreach(archive libc++_static.a libc++abi.a libunwind.a libatomic.a)
    zelq_empty_archive("${arch_folder}/${archive}")
  endforeach()
  file(WRITE "${arch_folder}/libc++.a" "INPUT(-lc++_static -lc++abi)\n")
  execute_process(COMMAND "${zelq_clang}" --target=${triple}21 -rtlib=compiler-rt
                          -print-libgcc-file-name -resource-dir "${resource_dir}"
                  OUTPUT_VARIABLE builtins OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(builtins_folder "${builtins}" DIRECTORY)
  file(MAKE_DIRECTORY "${builtins_folder}")
  zelq_empty_archive("${builtins}")
  foreach(api IN LISTS API_LEVELS)
    set(level_folder "${arch_folder}/${api}")
    file(MAKE_DIRECTORY "${level_folder}/.stubs")
    foreach(library libc libm libdl liblog)
      set(stub "${level_folder}/.stubs/${library}")
      zelq_write_stub_source(${library} ${arch} ${api} "${stub}.c" "${stub}.map")
      execute_process(COMMAND "${zelq_clang}" --target=${triple}${api} -fPIC -shared -nostdlib
                              -fuse-ld=lld -fno-builtin -w -Wl,--version-script,${stub}.map
                              -Wl,-soname,${library}.so -o "${level_folder}/${library}.so"
                              "${stub}.c"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    file(REMOVE_RECURSE "${level_folder}/.stubs")
    zelq_startup_objects(${triple} ${api} "${level_folder}")
  endforeach()
endforeach()

# The NDK's own files that its toolchain file reads.
list(GET API_LEVELS 0 min_level)
list(GET API_LEVELS -1 max_level)
# Its revision is that of r25, the NDK whose compiler is clang 14.0.6, as
# Debian 12's is; an AAR's abi.json names the NDK's major version.
if(NOT zelq_clang_version MATCHES "^14\\.")
  message(FATAL_ERROR "the stand-in NDK stands in for r25, whose clang is 14; this clang is "
                      "${zelq_clang_version}")
endif()
file(WRITE "${OUT}/source.properties"
     "Pkg.Desc = Android NDK\nPkg.Revision = 25.0.0\nPkg.BaseRevision = stand-in\n")
file(WRITE "${OUT}/build/cmake/platforms.cmake"
     "set(NDK_MIN_PLATFORM_LEVEL ${min_level})\nset(NDK_MAX_PLATFORM_LEVEL ${max_level})\n")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/android.toolchain.cmake" DESTINATION "${OUT}/build/cmake")
message(STATUS "a stand-in NDK in ${OUT} (API levels ${API_LEVELS})")
