#!/usr/bin/env bash
# Boots the virtual machine once and runs a script in it as root.
#
#   run_vm.sh RESULTS_DIR SCRIPT [TIMEOUT_SECONDS]
#
# SCRIPT is copied to RESULTS_DIR/run.sh and runs chrooted in the host's
# root (shared read-only), with RESULTS_DIR writable at /run/kestrow-vm. The
# console goes to RESULTS_DIR/console.log. No KVM is needed: the machine is
# emulated. Its display is a virtio-gpu card with two outputs (Virtual-1
# 1024x768, Virtual-2 800x600), which the compositors' DRM backends drive,
# shown nowhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
results=$(cd "$1" && pwd) script=$2 timeout=${3:-240}
kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -1)
[ -n "$kernel" ] || { echo "vm: no kernel in /boot (install linux-image-amd64)" >&2; exit 1; }
version=${kernel#/boot/vmlinuz-}
initrd=$results/initramfs.cpio.gz
bash "$here/make_initramfs.sh" "$version" "$initrd"
cp "$script" "$results/run.sh"
# KVM where it works: on some hosts /dev/kvm is there but a guest under it
# never gets past the firmware (nested virtualisation), so a short boot of the
# kernel alone, which ends in a panic for want of a root, must print first.
accel=()
if [ -w /dev/kvm ] && timeout 20 qemu-system-x86_64 -enable-kvm -cpu host -m 256 -nographic -no-reboot -nic none \
  -kernel "$kernel" -append "console=ttyS0 panic=-1" </dev/null 2>&1 | grep -q "Kernel panic"; then
  accel=(-enable-kvm -cpu host)
fi
echo "vm: ${accel[*]:-emulated, without KVM}" >&2
# The emulator before the host's other work (nice -10, where that may be
# set): emulated, the machine needs about three of the host's cores, and
# beside a host whose every core is busy it would run three times slower,
# its programs' timing with it.
timeout --kill-after=10 "$timeout" nice -n -10 qemu-system-x86_64 "${accel[@]}" -m 1024 -smp 2 -nographic -vga none -device virtio-gpu-pci,max_outputs=2 -no-reboot -nic none \
  -kernel "$kernel" -initrd "$initrd" -append "console=ttyS0 panic=-1 quiet video=Virtual-1:1024x768 video=Virtual-2:800x600e" \
  -fsdev local,id=r,path=/,security_model=none,readonly=on,multidevs=remap \
  -device virtio-9p-pci,fsdev=r,mount_tag=hostroot \
  -fsdev local,id=w,path="$results",security_model=none,multidevs=remap \
  -device virtio-9p-pci,fsdev=w,mount_tag=results \
  </dev/null >"$results/console.log" 2>&1
