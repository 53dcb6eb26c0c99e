#!/bin/busybox sh
# /init of the test machine: mounts the kernel's filesystems, loads the
# graphics drivers, lays out /dev/graphics, runs every test executable and
# powers off. Lines starting "zelq-system:" are read by run.sh.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
# /tmp stays on the initramfs: the build's libraries sit at their build
# paths, which may lie below /tmp.
chmod 1777 /tmp

finish() {
  echo "zelq-system: STATUS $1"
  sync
  poweroff -f
}

. /zelq/settings.sh

for module in $(cat /zelq/modules.order); do
  if [ ! -f "/zelq/modules/$module" ]; then
    echo "zelq-system: MISSING MODULE $module"
    finish 2
  fi
  if ! insmod "/zelq/modules/$module"; then
    echo "zelq-system: MODULE FAILED $module"
    finish 2
  fi
done

waited=0
while [ ! -c /dev/fb0 ] || [ ! -c /dev/fb1 ]; do
  if [ "$waited" -ge 30 ]; then
    echo "zelq-system: NO FRAMEBUFFERS after ${waited}s: $(ls /dev | grep fb | tr '\n' ' ')"
    finish 2
  fi
  sleep 1
  waited=$((waited + 1))
done
mkdir -p /dev/graphics
mknod /dev/graphics/fb0 c 29 0
mknod /dev/graphics/fb1 c 29 1
echo "zelq-system: kernel $(uname -r), $(grep -c ^processor /proc/cpuinfo) cpus, fb0 $(cat /sys/class/graphics/fb0/virtual_size) fb1 $(cat /sys/class/graphics/fb1/virtual_size)"

status=0
for test in /zelq/tests/*; do
  name=$(basename "$test")
  echo "zelq-system: RUN $name"
  timeout "$ZELQ_TEST_TIMEOUT" "$test" --gtest_brief=1
  result=$?
  echo "zelq-system: END $name $result"
  [ "$result" -eq 0 ] || status=1
done
finish "$status"
