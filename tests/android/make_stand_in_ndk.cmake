# Makes a stand-in for the Android NDK, for machines that have none, of the
# project's own parts and Debian's packages: the NDK's layout, with
# Debian's clang and lld as its compilers and linker; a sysroot whose C
# library headers are the project's model of bionic's (sysroot/include
# beside this file), with Debian's liblog header and libc++ headers; stub
# libraries made from bionic's map files (stub_libraries.cmake); start-up
# objects of the project's own (sysroot/crt); compiler-rt's builtins taken
# from Debian's archives (below); and a toolchain file of the NDK's shape
# (android.toolchain.cmake). It is test equipment: what it builds is
# checked as Android's loader and an app's packaging read it, never run.
#
# What it does not have: libunwind's and libc++'s archives are empty (a
# library that needs code of theirs fails to link here, though it links
# with a real NDK), and the builtins hold only the members named below.
#
# Run as: cmake -DMAP_TREE=<bionic's map files> -DBUILTINS_ROOT=<Debian's
#               libclang-rt-14-dev of amd64, i386, arm64 and armhf, unpacked>
#               -DOUT=... [-DAPI_LEVELS=21;23] [-DLIBLOG_HEADER=...]
#               -P make_stand_in_ndk.cmake
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/stub_libraries.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/abis.cmake)
if(NOT API_LEVELS)
  set(API_LEVELS 21)
endif()
if(NOT LIBLOG_HEADER)
  set(LIBLOG_HEADER /usr/include/android/android/log.h)
endif()

# Only the map files are read from the tree: it holds bionic's data, never
# code that may be built or included.
foreach(library libc libm libdl liblog)
  if(NOT EXISTS "${MAP_TREE}/${library}/${library}.map.txt")
    message(FATAL_ERROR "MAP_TREE is \"${MAP_TREE}\", which holds no ${library}/${library}.map.txt: "
                        "it must be a folder of bionic's map files")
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
             llvm-objdump llvm-objcopy)
  file(CREATE_LINK "${zelq_llvm_bin}/${tool}" "${toolchain_root}/bin/${tool}" SYMBOLIC)
endforeach()
set(resource_dir "${toolchain_root}/lib/clang/${zelq_clang_version}")
file(MAKE_DIRECTORY "${resource_dir}/lib/linux")
file(CREATE_LINK "${zelq_resource_dir}/include" "${resource_dir}/include" SYMBOLIC)

# The sysroot's headers: the model of bionic's, liblog's and libc++'s.
set(include "${sysroot}/usr/include")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/sysroot/include/" DESTINATION "${include}")
file(COPY "${LIBLOG_HEADER}" DESTINATION "${include}/android")
file(MAKE_DIRECTORY "${include}/c++")
file(CREATE_LINK "${zelq_cxx_headers}" "${include}/c++/v1" SYMBOLIC)

# An empty archive, where the real NDK has a library of code.
function(zelq_empty_archive path)
  execute_process(COMMAND "${zelq_llvm_bin}/llvm-ar" rc "${path}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Compiles the start-up objects of one ABI and level: a library's
# crtbegin_so.o and a program's crtbegin_dynamic.o each carry the
# .note.android.ident of the level; crtend_so.o and crtend_android.o end
# the links.
function(zelq_startup_objects triple api folder)
  set(sources "${CMAKE_CURRENT_LIST_DIR}/sysroot/crt")
  set(flags --target=${triple}${api} -fPIC -O2 -funwind-tables -Wall -Wextra -Werror
            -ffreestanding -DZELQ_API_LEVEL=${api} -no-canonical-prefixes)
  set(work "${folder}/.crt")
  file(MAKE_DIRECTORY "${work}")
  foreach(name crtbegin_so crtbegin_dynamic ident)
    execute_process(COMMAND "${zelq_clang}" ${flags} -c "${sources}/${name}.c"
                            -o "${work}/${name}.o" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  foreach(name crtend_so crtend_android)
    execute_process(COMMAND "${zelq_clang}" ${flags} -c "${sources}/${name}.c"
                            -o "${folder}/${name}.o" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  foreach(name crtbegin_so crtbegin_dynamic)
    execute_process(COMMAND "${zelq_llvm_bin}/ld.lld" -r "${work}/${name}.o" "${work}/ident.o"
                            -o "${folder}/${name}.o" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # lld gives a 32-bit ARM link the build attributes of its first object
  # that has them. Without their own, the start-up objects leave the
  # library's, which the machine row reads (NEON, soft-float calls).
  if(triple MATCHES "^armv7")
    foreach(name crtbegin_so crtbegin_dynamic crtend_so crtend_android)
      execute_process(COMMAND "${zelq_llvm_bin}/llvm-objcopy" --remove-section=.ARM.attributes
                              "${folder}/${name}.o" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
  file(REMOVE_RECURSE "${work}")
endfunction()

# compiler-rt's builtins from Debian's archive of each ABI's Linux twin
# (libclang-rt-14-dev), with only the members whose code is right for the
# Android ABI:
# - armeabi-v7a, from armhf's: the __aeabi_mem* routines alone (memcpy,
#   memmove, memset and memclr, memcmp), which pass no floating-point
#   argument. armhf's other routines follow the hard-float convention,
#   where armeabi-v7a passes floats in core registers. Each member taken
#   must carry no Tag_ABI_VFP_args.
# - arm64-v8a, from arm64's: every member (the same calling convention and
#   128-bit long double).
# - x86 and x86_64, from i386's and amd64's: every member but those of the
#   x87 80-bit long double (names with xf or xc), which Android does not
#   use (its long double is 64-bit on x86 and 128-bit on x86_64).
set(zelq_builtins_source_armeabi-v7a armhf)
set(zelq_builtins_source_arm64-v8a aarch64)
set(zelq_builtins_source_x86 i386)
set(zelq_builtins_source_x86_64 x86_64)
function(zelq_builtins abi destination)
  file(GLOB archive "${BUILTINS_ROOT}/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.builtins-${zelq_builtins_source_${abi}}.a")
  if(NOT archive)
    message(FATAL_ERROR "BUILTINS_ROOT is \"${BUILTINS_ROOT}\", which holds no "
                        "libclang_rt.builtins-${zelq_builtins_source_${abi}}.a (Debian's "
                        "libclang-rt-14-dev, unpacked)")
  endif()
  set(work "${destination}.members")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND "${zelq_llvm_bin}/llvm-ar" x "${archive}" WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB members RELATIVE "${work}" "${work}/*.o")
  if(abi STREQUAL "armeabi-v7a")
    list(FILTER members INCLUDE REGEX "^aeabi_mem[a-z]+\\.S\\.o$")
    foreach(member IN LISTS members)
      execute_process(COMMAND "${zelq_llvm_bin}/llvm-readelf" -A "${work}/${member}"
                      OUTPUT_VARIABLE attributes COMMAND_ERROR_IS_FATAL ANY)
      if(attributes MATCHES "Tag_ABI_VFP_args")
        message(FATAL_ERROR "${archive}: ${member} passes floating-point arguments in VFP "
                            "registers, which armeabi-v7a does not")
      endif()
    endforeach()
  elseif(abi MATCHES "^x86")
    list(FILTER members EXCLUDE REGEX "x[fc]")
  endif()
  if(NOT members)
    message(FATAL_ERROR "${archive}: no member to take for ${abi}")
  endif()
  list(SORT members)
  file(REMOVE "${destination}")
  execute_process(COMMAND "${zelq_llvm_bin}/llvm-ar" rcs "${destination}" ${members}
                  WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}")
endfunction()

foreach(library libc libm libdl liblog)
  zelq_read_map_file("${MAP_TREE}/${library}/${library}.map.txt" ${library})
endforeach()
foreach(abi IN LISTS zelq_android_abis)
  set(arch ${zelq_arch_${abi}})
  set(triple ${zelq_target_${abi}})
  set(folder_name ${zelq_folder_${abi}})
  set(arch_folder "${sysroot}/usr/lib/${folder_name}")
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
  zelq_builtins(${abi} "${builtins}")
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
