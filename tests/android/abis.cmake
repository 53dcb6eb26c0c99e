# The four Android ABIs as the Android checks name them, included by the
# scripts beside this file. For each ABI: zelq_arch_<ABI>, the architecture
# tag of bionic's map files; zelq_target_<ABI>, clang's target without the
# API level; zelq_folder_<ABI>, the NDK sysroot's folder of its libraries
# and headers (the triple that CMAKE_LIBRARY_ARCHITECTURE names);
# zelq_elf_class_<ABI> and zelq_elf_machine_<ABI>, as readelf -h prints
# them.
set(zelq_android_abis armeabi-v7a arm64-v8a x86 x86_64)
set(zelq_arch_armeabi-v7a arm)
set(zelq_target_armeabi-v7a armv7a-linux-androideabi)
set(zelq_folder_armeabi-v7a arm-linux-androideabi)
set(zelq_elf_class_armeabi-v7a ELF32)
set(zelq_elf_machine_armeabi-v7a "ARM")
set(zelq_arch_arm64-v8a arm64)
set(zelq_target_arm64-v8a aarch64-linux-android)
set(zelq_folder_arm64-v8a aarch64-linux-android)
set(zelq_elf_class_arm64-v8a ELF64)
set(zelq_elf_machine_arm64-v8a "AArch64")
set(zelq_arch_x86 x86)
set(zelq_target_x86 i686-linux-android)
set(zelq_folder_x86 i686-linux-android)
set(zelq_elf_class_x86 ELF32)
set(zelq_elf_machine_x86 "Intel 80386")
set(zelq_arch_x86_64 x86_64)
set(zelq_target_x86_64 x86_64-linux-android)
set(zelq_folder_x86_64 x86_64-linux-android)
set(zelq_elf_class_x86_64 ELF64)
set(zelq_elf_machine_x86_64 "Advanced Micro Devices X86-64")
