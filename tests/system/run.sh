#!/usr/bin/env bash
# Runs the ARM test executables of a build inside a full-system emulated
# ARM machine on the virt board, with two virtio-gpu framebuffers at
# /dev/graphics/fb0 and fb1: for a 32-bit build qemu-system-arm with a
# Cortex-A15 on Debian's armmp kernel, for a 64-bit one
# qemu-system-aarch64 with a Cortex-A57 on Debian's arm64 kernel. Exits
# with the tests' status; a hang, a panic or a missing piece fails the
# run with what the console said last.
#   tests/system/run.sh BUILD_DIR SYSROOT WORK_DIR
# BUILD_DIR is an ARM build (the test programs it lists are run, the
# system tests among them), SYSROOT the folder of its loader and C
# library, WORK_DIR where the kernel packages are unpacked and the boot
# image is made.
set -euo pipefail

fail() {
  echo "system test: $*" >&2
  exit 1
}

build=$(realpath "$1")
sysroot=$(realpath "$2")
work=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)

# The machine: the device named last on the command line becomes fb0.
fb0_size=800x600
fb1_size=1024x768
# 2040-01-01 00:00:00 UTC, past the end of a 32-bit time_t.
wall_clock=2208988800
# The build's per-test timeout (ctest's on the host) bounds each test
# process in the machine too; the machine as a whole gets four times it,
# so that up to three hung tests are each named by their own bound before
# the machine's fires.
# ZELQ_TEST_TIMEOUT in the environment overrides the configured value, as
# it does for the tests themselves.
test_bound=${ZELQ_TEST_TIMEOUT:-$(sed -n 's/^ZELQ_TEST_TIMEOUT:[A-Z]*=//p' "$build/CMakeCache.txt")}
[[ $test_bound =~ ^[1-9][0-9]*$ ]] ||
  fail "no usable ZELQ_TEST_TIMEOUT (environment or $build/CMakeCache.txt): '$test_bound'"
machine_bound=$((4 * test_bound))
modules=(
  drivers/virtio/virtio_mmio.ko
  drivers/virtio/virtio_dma_buf.ko
  drivers/gpu/drm/drm.ko
  drivers/gpu/drm/drm_kms_helper.ko
  drivers/gpu/drm/drm_shmem_helper.ko
  drivers/gpu/drm/virtio/virtio-gpu.ko
)

# The machine that runs the build's code, from its first test program.
[[ -f $build/tests/test_programs.txt ]] || fail "no $build/tests/test_programs.txt"
first_program=$(sed -n '1s/^[^ ]* //p' "$build/tests/test_programs.txt")
case $(readelf -h "$first_program" | sed -n 's/^ *Machine: *//p') in
  ARM) machine=(qemu-system-arm -M virt -cpu cortex-a15) ;;
  AArch64) machine=(qemu-system-aarch64 -M virt -cpu cortex-a57) ;;
  *) fail "$first_program is neither 32-bit nor 64-bit ARM code" ;;
esac

mkdir -p "$work"
kernel_root=$work/kernel
# The newest by version (glob order would put -59 after -60).
vmlinuz=$(printf '%s\n' "$kernel_root"/boot/vmlinuz-* | sort -V | tail -n 1)
[[ -f $vmlinuz ]] ||
  fail "no kernel under $kernel_root/boot (the stage unpacks Debian's linux-image package there)"
version=${vmlinuz##*/vmlinuz-}
busybox=$work/busybox/bin/busybox
[ -x "$busybox" ] || fail "no static busybox at $busybox"

# ---- the initramfs ---------------------------------------------------------
image=$work/initramfs
rm -rf "$image"
mkdir -p "$image"/{bin,proc,sys,dev,tmp,lib,zelq/bin,zelq/tests,zelq/modules}
cp "$busybox" "$image/bin/busybox"
cp "$here/init.sh" "$image/init"
chmod +x "$image/init"
: >"$image/zelq/modules.order"
for module in "${modules[@]}"; do
  source_module=$kernel_root/lib/modules/$version/kernel/$module
  [ -f "$source_module" ] || fail "kernel $version has no module $module"
  cp "$source_module" "$image/zelq/modules/"
  basename "$module" >>"$image/zelq/modules.order"
done
cat >"$image/zelq/settings.sh" <<SETTINGS
export ZELQ_FB0_SIZE=$fb0_size
export ZELQ_FB1_SIZE=$fb1_size
export ZELQ_TEST_TIMEOUT=$test_bound
export ZELQ_WALL_CLOCK=$wall_clock
SETTINGS

strip_tool=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
[[ -n $strip_tool ]] || strip_tool=$(command -v strip)

# Copies an ARM ELF file to the same absolute path inside the image, so that
# the search paths the build gave it hold there too, stripped to keep the
# image small.
copy_at_same_path() {
  local file=$1
  mkdir -p "$image$(dirname "$file")"
  cp -L "$file" "$image$file"
  "$strip_tool" --strip-debug "$image$file" 2>/dev/null || true
}

# Every test program the build lists (tests/test_programs.txt: "KIND PATH"),
# never whatever an older build left in the folder.
tests=()
programs=()
mapfile -t programs <"$build/tests/test_programs.txt"
for program in "${programs[@]}"; do
  test=${program#* }
  [[ -x $test ]] || fail "the build lists $test, which is not there"
  tests+=("$test")
done
[ ${#tests[@]} -gt 0 ] || fail "no test programs listed in $build/tests/test_programs.txt"
for test in "${tests[@]}"; do
  cp "$test" "$image/zelq/tests/"
  "$strip_tool" --strip-debug "$image/zelq/tests/$(basename "$test")"
done

# Every shared library the executables need, found the way the loader will
# find it: an object's DT_RPATH and those of the objects that loaded it
# (the test programs carry one for an unpacked liblog), unless it has a
# RUNPATH; then its RUNPATH; then the sysroot's /lib.
declare -A copied=()
resolve() {
  local elf=$1 inherited=$2 rpath runpath needed dir found
  local search=() needs=()
  rpath=$(readelf -d "$elf" | sed -n 's/.*(RPATH).*\[\(.*\)\]/\1/p')
  runpath=$(readelf -d "$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  if [[ -z $runpath ]]; then
    inherited=$rpath${inherited:+${rpath:+:}$inherited}
    [[ -n $inherited ]] && IFS=: read -r -a search <<<"$inherited"
  else
    IFS=: read -r -a search <<<"$runpath"
  fi
  mapfile -t needs < <(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for needed in "${needs[@]}"; do
    found=""
    for dir in "${search[@]}" "$sysroot/lib"; do
      if [ -e "$dir/$needed" ]; then
        found=$dir/$needed
        break
      fi
    done
    [ -n "$found" ] || fail "$(basename "$elf") needs $needed, found on none of: ${search[*]} $sysroot/lib"
    [ -n "${copied[$found]:-}" ] && continue
    copied[$found]=1
    if [ "$(dirname "$found")" = "$sysroot/lib" ]; then
      cp -L "$found" "$image/lib/$needed"
    else
      copy_at_same_path "$found"
    fi
    resolve "$found" "$inherited"
  done
}
set_wall_clock=$build/tests/set_wall_clock
[[ -x $set_wall_clock ]] || fail "no $set_wall_clock in the build"
cp "$set_wall_clock" "$image/zelq/bin/"
for test in "${tests[@]}" "$set_wall_clock"; do
  resolve "$test" ""
done
interpreter=$(readelf -l "${tests[0]}" | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')
cp -L "$sysroot$interpreter" "$image$interpreter"

initrd=$work/initrd.gz
(cd "$image" && find . | cpio -o -H newc --quiet) | gzip -1 >"$initrd"
echo "system test: kernel $version, $(du -h "$initrd" | cut -f1) initramfs, ${#tests[@]} test executables"

# ---- the machine -------------------------------------------------------------
console=$work/console.log
started=$(date +%s)
status=0
# -nic none: the virt board would add a network card, whose boot ROM
# (efi-virtio.rom) comes only with a recommended package; no test needs it.
timeout --foreground -k 10 "$machine_bound" "${machine[@]}" -smp 2 -m 1024 \
  -nographic -no-reboot -nic none -kernel "$vmlinuz" -initrd "$initrd" \
  -append "console=ttyAMA0 rdinit=/init quiet panic=-1" \
  -global virtio-mmio.force-legacy=false \
  -device "virtio-gpu-device,xres=${fb1_size%x*},yres=${fb1_size#*x}" \
  -device "virtio-gpu-device,xres=${fb0_size%x*},yres=${fb0_size#*x}" \
  </dev/null 2>&1 | tr -d '\r' | tee "$console" || status=$?
elapsed=$(($(date +%s) - started))

last_words() {
  echo "---- the console's last lines:" >&2
  tail -n 25 "$console" >&2
}
if grep -q "Kernel panic" "$console"; then
  last_words
  fail "the kernel panicked after ${elapsed}s"
fi
result=$(sed -n 's/.*zelq-system: STATUS \([0-9]*\).*/\1/p' "$console" | tail -n 1)
if [ -z "$result" ]; then
  last_words
  [ "$status" -eq 124 ] && fail "the machine did not finish within ${machine_bound}s"
  fail "the machine stopped (qemu status $status) before the tests finished"
fi
grep -E "zelq-system: (MISSING|MODULE FAILED|NO FRAMEBUFFERS|CLOCK NOT SET)" "$console" >&2 && last_words
passed=$(grep -cE "zelq-system: END .* 0$" "$console" || true)
failed=$(grep -cE "zelq-system: END .* [1-9][0-9]*$" "$console" || true)
grep -E "zelq-system: END .* [1-9][0-9]*$" "$console" >&2 || true
echo "system test: ${elapsed}s in the machine"
echo "system test: $passed passed, $failed failed"
[ "$result" -eq 0 ] || fail "status $result"
