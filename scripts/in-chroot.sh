#!/usr/bin/env bash
# Runs a command as root in a Debian tree made with debootstrap, as on a
# machine of that release, to try the program there:
#
#   debootstrap --variant=minbase trixie /work/chroots/trixie http://deb.debian.org/debian
#   bash scripts/in-chroot.sh /work/chroots/trixie bash -c 'cd /root/hoardlin && bash scripts/test.sh'
#
# The tree is bind-mounted onto itself (so that its / is a mount point), with
# proc, sys, dev, dev/pts, a tmpfs on dev/shm and the X server's socket folder
# (/tmp/.X11-unix, where there is one) mounted in; all are unmounted again
# when the command ends. Not a set-up command: the machine's own builds need
# none of this.
set -euo pipefail
if (($# < 2)); then
  echo "usage: $0 TREE COMMAND..." >&2
  exit 2
fi
tree="$(cd "$1" && pwd)"
shift
[[ -x "$tree/bin/sh" ]] || { echo "$tree holds no Debian tree" >&2; exit 2; }

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || umount -l "${mounted[i]}"
  done
}
trap unmount_all EXIT
mount_in() { # mount_in TARGET MOUNT-ARGUMENTS...
  local target="$1"
  shift
  mount "$@" "$target"
  mounted+=("$target")
}

mount_in "$tree" --bind "$tree"
mount_in "$tree/proc" -t proc proc
mount_in "$tree/sys" -t sysfs sysfs
mount_in "$tree/dev" --bind /dev
mount_in "$tree/dev/pts" --bind /dev/pts
mount_in "$tree/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
if [[ -d /tmp/.X11-unix ]]; then
  mkdir -p "$tree/tmp/.X11-unix"
  mount_in "$tree/tmp/.X11-unix" --bind /tmp/.X11-unix
fi
[[ -e "$tree/etc/resolv.conf" ]] || cp /etc/resolv.conf "$tree/etc/resolv.conf"

env -i TERM="${TERM:-dumb}" HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 ${DISPLAY:+DISPLAY="$DISPLAY"} chroot "$tree" "$@"
