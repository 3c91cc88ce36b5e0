#!/usr/bin/env bash
# Builds the virtual machine's initramfs: busybox and the modules that reach
# the host's root over 9p, from the installed kernel, and an init that
# mounts the host's root read-only, binds /dev, /proc and /sys into it, puts
# a tmpfs on /run and /tmp, mounts the writable results share at
# /run/kestrow-vm and runs /run/kestrow-vm/run.sh there, chrooted.
#
#   make_initramfs.sh KERNEL_VERSION OUT.cpio.gz
set -euo pipefail
version=$1 out=$2
modules=/lib/modules/$version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{bin,dev,proc,sys,host,modules}
cp /bin/busybox "$work/bin/busybox"
order="virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci netfs fscache 9pnet 9pnet_virtio 9p"
for m in $order; do
  file=$(find "$modules/kernel" -name "$m.ko*" -print -quit)
  [ -n "$file" ] || { echo "no module $m in $modules" >&2; exit 1; }
  case $file in
    *.ko.xz) xz -dc "$file" >"$work/modules/$m.ko" ;;
    *.ko.zst) zstd -qdc "$file" >"$work/modules/$m.ko" ;;
    *.ko.gz) gzip -dc "$file" >"$work/modules/$m.ko" ;;
    *) cp "$file" "$work/modules/$m.ko" ;;
  esac
done
cat >"$work/init" <<INIT
#!/bin/busybox sh
/bin/busybox mkdir -p /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $order; do insmod /modules/\$m.ko || echo "vm: insmod \$m failed"; done
opts=trans=virtio,version=9p2000.L,msize=262144
if mount -t 9p -o \$opts,ro hostroot /host; then
  mount --bind /dev /host/dev
  mount -t devpts devpts /host/dev/pts 2>/dev/null
  mount --bind /proc /host/proc
  mount --bind /sys /host/sys
  mount -t tmpfs tmpfs /host/run
  mount -t tmpfs tmpfs /host/tmp
  mkdir -p /host/run/kestrow-vm
  mount -t 9p -o \$opts results /host/run/kestrow-vm
  chroot /host /bin/sh /run/kestrow-vm/run.sh
  echo "vm: run.sh ended with \$?"
  sync
  umount /host/run/kestrow-vm
else
  echo "vm: the host's root could not be mounted"
fi
poweroff -f
INIT
chmod +x "$work/init"
(cd "$work" && find . | cpio -o -H newc --quiet | gzip -1) >"$out"
