#!/bin/busybox sh
# shellcheck shell=dash
# /init of the test machine: mounts the kernel's filesystems, loads the
# graphics drivers, lays out /dev/graphics, runs every test of every test
# executable in a process of its own (as ctest does on the host: the log
# switch and signal handlers are process-wide) and powers off. Lines
# starting "zelq-system:" are read by run.sh.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
# Pseudo-terminals, which the display tests lay at the framebuffer path.
mkdir -p /dev/pts
mount -t devpts -o ptmxmode=0666 devpts /dev/pts
# /tmp stays on the initramfs: the build's libraries sit at their build
# paths, which may lie below /tmp.
chmod 1777 /tmp

finish() {
  echo "zelq-system: STATUS $1"
  sync
  poweroff -f
}

# shellcheck source=/dev/null
. /zelq/settings.sh

while read -r module; do
  if [ ! -f "/zelq/modules/$module" ]; then
    echo "zelq-system: MISSING MODULE $module"
    finish 2
  fi
  if ! insmod "/zelq/modules/$module"; then
    echo "zelq-system: MODULE FAILED $module"
    finish 2
  fi
done </zelq/modules.order

# The framebuffers appear once the driver has probed both devices; they
# get a tenth of the per-test timeout, like any call that should return.
waited=0
framebuffer_bound=$((ZELQ_TEST_TIMEOUT / 10))
while [ ! -c /dev/fb0 ] || [ ! -c /dev/fb1 ]; do
  if [ "$waited" -ge "$framebuffer_bound" ]; then
    echo "zelq-system: NO FRAMEBUFFERS after ${waited}s: $(echo /dev/fb*)"
    finish 2
  fi
  sleep 1
  waited=$((waited + 1))
done
mkdir -p /dev/graphics
mknod /dev/graphics/fb0 c 29 0
mknod /dev/graphics/fb1 c 29 1
echo "zelq-system: kernel $(uname -r), $(grep -c ^processor /proc/cpuinfo) cpus, fb0 $(cat /sys/class/graphics/fb0/virtual_size) fb1 $(cat /sys/class/graphics/fb1/virtual_size)"

# Past 2038, where a 32-bit time_t clock read fails: every test runs there.
if ! now=$(/zelq/bin/set_wall_clock "$ZELQ_WALL_CLOCK"); then
  echo "zelq-system: CLOCK NOT SET to $ZELQ_WALL_CLOCK"
  finish 2
fi
echo "zelq-system: wall clock set to $now"

status=0
# One test: its own process, the same timeout as ctest's on the host.
run_test() {
  echo "zelq-system: RUN $1 $2"
  timeout "$ZELQ_TEST_TIMEOUT" "$1" --gtest_filter="$2" --gtest_brief=1 </dev/null
  result=$?
  echo "zelq-system: END $(basename "$1") $2 $result"
  [ "$result" -eq 0 ] || status=1
}

for test in /zelq/tests/*; do
  # --gtest_list_tests prints "Suite." lines, each followed by its tests
  # indented by two spaces.
  if ! "$test" --gtest_list_tests >/tmp/tests.list; then
    echo "zelq-system: END $(basename "$test") (listing) 1"
    status=1
    continue
  fi
  suite=""
  while IFS= read -r line; do
    case "$line" in
      "  "*) name=${line#  }; run_test "$test" "$suite${name%% *}" ;;
      *) suite=${line%% *} ;;
    esac
  done </tmp/tests.list
done
finish "$status"
