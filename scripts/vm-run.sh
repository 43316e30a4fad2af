#!/usr/bin/env bash
# Runs one command in a throw-away virtual machine that boots Debian's own kernel with the ALSA
# sequencer and virtual MIDI and sound devices: "Midi Through" (snd-seq-dummy), four raw MIDI ports
# with sequencer clients (snd-virmidi, card 1) and a loopback sound card (snd-aloop, card 0).
#
#   scripts/vm-run.sh [-t SECONDS] [-o DIR] [-c PROCESSORS] [-s] COMMAND...
#
# The guest sees this machine's root file system read-only, with a RAM overlay on top, so build
# trees and installed packages work as they are; writes vanish at power-off except in DIR (-o),
# which the guest sees at /vmio and at its own path. The command runs as root under bash in the
# current folder; its output and exit status come back. 124: time limit hit; 125: the guest never
# ran the command. -c: emulated processors (default 2). With one, the guest keeps time on the
# processor's own counter; with two the emulated counters disagree and it falls back to the
# emulated HPET, slow to read. -s only prepares (packages, kernel, initramfs). Needs root. No KVM
# needed.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${ZELBRIN_VM_CACHE:-/var/cache/zelbrin-vm}
LIMIT=900
IODIR=""
PREPARE_ONLY=0
CPUS=2
while getopts "t:o:c:s" opt; do
  case $opt in
    t) LIMIT=$OPTARG ;;
    o) IODIR=$OPTARG ;;
    c) CPUS=$OPTARG ;;
    s) PREPARE_ONLY=1 ;;
    *) echo "usage: $0 [-t SECONDS] [-o DIR] [-c PROCESSORS] [-s] COMMAND..." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ "$CPUS" =~ ^[1-8]$ ]] || { echo "vm-run: -c takes 1 to 8 processors" >&2; exit 2; }

fail() {
  echo "vm-run: $*" >&2
  exit 125
}
[ "$(id -u)" = 0 ] || fail "needs root (it installs packages and shares / with the guest)"
[ "$PREPARE_ONLY" = 1 ] || [ $# -gt 0 ] || fail "no command given"

"$ROOT/scripts/vm-setup.sh" || fail "the packages for the virtual machine could not be installed"

kernel_version() {
  local v
  for v in $(ls /lib/modules 2>/dev/null | sort -V -r); do
    if [ -f "/boot/vmlinuz-$v" ] && [ -f "/lib/modules/$v/modules.dep" ]; then
      echo "$v"
      return
    fi
  done
}
KVER=$(kernel_version)
[ -n "$KVER" ] || fail "no kernel with modules under /boot and /lib/modules"

# Loaded in this order at boot: virtio and 9p for the shared file systems, then the sound
# modules. The loopback card comes first so that it is card 0 and the virtual MIDI card is card 1;
# snd-hrtimer is the sequencer's default timer, which the kernel would otherwise ask for later.
MODULES=(virtio_pci 9pnet_virtio 9p overlay snd-hrtimer "snd-aloop index=0" snd-seq-dummy
         "snd-virmidi index=1")
# VM_LOOPBACK_ON_DUMMY=1: the loopback card moves sound at the periods of a dummy card (card 2,
# high-resolution timer) that the command keeps playing, as a card with its own interrupt
# would, instead of at the kernel's 4 ms ticks.
if [ "${VM_LOOPBACK_ON_DUMMY:-}" = 1 ]; then
  MODULES=(virtio_pci 9pnet_virtio 9p overlay snd-hrtimer "snd-aloop index=0 timer_source=2,0,0"
           snd-seq-dummy "snd-virmidi index=1" "snd-dummy index=2 hrtimer=1")
fi

# A kernel that is not compressed boots several seconds faster under emulation: its own xz
# unpacking is slow there. QEMU starts the ELF through its PVH entry point.
unpack_kernel() {
  local image=$1 out=$2 offset
  offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$image" | head -n 1 | cut -d: -f1 || true)
  [ -n "$offset" ] || return 1
  tail -c +$((offset + 1)) "$image" | xz -dc --single-stream >"$out.part" 2>/dev/null || true
  if [ "$(head -c 4 "$out.part" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
    mv "$out.part" "$out"
  else
    rm -f "$out.part"
    return 1
  fi
}

write_init() {
  cat <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
while read -r module args; do
  insmod "/modules/$module" $args || echo "vm: insmod $module failed" >&2
done </modules/order
stop() {
  echo "vm: $*" >&2
  [ -d /io/.vm ] && echo "$*" >/io/.vm/guest-error
  sync
  poweroff -f
}
NINEP="trans=virtio,version=9p2000.L,msize=512000"
mount -t 9p -o "$NINEP,cache=none,access=client" io /io || stop "cannot mount the shared folder"
mount -t 9p -o "$NINEP,ro,cache=loose,access=client" host /lower || stop "cannot mount the host root"
mount -t tmpfs -o mode=755 tmpfs /upper
mkdir -p /upper/data /upper/work
mount -t overlay overlay -o lowerdir=/lower,upperdir=/upper/data,workdir=/upper/work /root ||
  stop "cannot mount the overlay"
R=/root
mount -t proc proc $R/proc
mount -t sysfs sysfs $R/sys
mount -t devtmpfs devtmpfs $R/dev
mkdir -p $R/dev/pts $R/dev/shm $R/vmio
mount -t devpts -o newinstance,ptmxmode=0666 devpts $R/dev/pts
mount -t tmpfs -o mode=1777 tmpfs $R/dev/shm
mount -t tmpfs -o mode=755 tmpfs $R/run
mount --bind /io $R/vmio
HOSTPATH=$(cat /io/.vm/hostpath)
mkdir -p "$R$HOSTPATH" && mount --bind /io "$R$HOSTPATH"
echo started >/io/.vm/started
chroot $R /bin/bash /vmio/.vm/run.sh </dev/null >/io/.vm/stdout 2>/io/.vm/stderr
echo $? >/io/.vm/rc
sync
poweroff -f
INIT
}

build_initramfs() {
  local out=$1 tree entry line path args name
  tree=$(mktemp -d)
  mkdir -p "$tree"/{bin,proc,sys,dev,io,lower,upper,root,modules}
  cp /bin/busybox "$tree/bin/busybox"
  : >"$tree/modules/order"
  declare -A seen=()
  for entry in "${MODULES[@]}"; do
    name=${entry%% *}
    args=""
    [ "$entry" = "$name" ] || args=${entry#* }
    # modprobe knows the order: every dependency before the module that needs it.
    while read -r line; do
      case $line in
        insmod\ *) ;;
        *) continue ;;  # built into the kernel
      esac
      path=$(echo "$line" | awk '{print $2}')
      [ -z "${seen[$path]:-}" ] || continue
      seen[$path]=1
      local base
      base=$(basename "$path")
      case $base in
        *.ko.xz) xz -dc "$path" >"$tree/modules/${base%.xz}"; base=${base%.xz} ;;
        *.ko.zst) zstd -qdc "$path" >"$tree/modules/${base%.zst}"; base=${base%.zst} ;;
        *) cp "$path" "$tree/modules/$base" ;;
      esac
      # Only the module asked for takes the arguments, not its dependencies.
      if [ "$(modinfo -F name "$tree/modules/$base" 2>/dev/null)" = "${name//-/_}" ]; then
        echo "$base $args" >>"$tree/modules/order"
      else
        echo "$base" >>"$tree/modules/order"
      fi
    done < <(modprobe -S "$KVER" --show-depends "$name")
  done
  write_init >"$tree/init"
  chmod 755 "$tree/init" "$tree/bin/busybox"
  (cd "$tree" && find . | cpio -o -H newc --quiet -R 0:0) | gzip -1 >"$out.part"
  mv "$out.part" "$out"
  rm -rf "$tree"
}

mkdir -p "$CACHE"
KEY=$({ cat "$0"; echo "$KVER ${MODULES[*]}"; } | sha256sum | cut -c1-12)
INITRD=$CACHE/initrd-$KVER-$KEY.gz
VMLINUX=$CACHE/vmlinux-$KVER
[ -s "$INITRD" ] || build_initramfs "$INITRD" || fail "cannot build the initramfs"
BOOT=/boot/vmlinuz-$KVER
if [ -s "$VMLINUX" ] || unpack_kernel "$BOOT" "$VMLINUX"; then BOOT=$VMLINUX; fi
[ "$PREPARE_ONLY" = 0 ] || exit 0

REMOVE_IO=0
if [ -z "$IODIR" ]; then
  IODIR=$(mktemp -d /tmp/zelbrin-vm.XXXXXX)
  REMOVE_IO=1
fi
mkdir -p "$IODIR"
IODIR=$(cd "$IODIR" && pwd)
CTL=$IODIR/.vm
rm -rf "$CTL"
mkdir -p "$CTL"
echo "$IODIR" >"$CTL/hostpath"
{
  echo 'export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin'
  echo 'export HOME=/root LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/0'
  echo 'mkdir -p -m 700 /run/user/0'
  # ALSA's default device is the playback side of the loopback card; what it plays can be
  # recorded from hw:Loopback,1,0.
  echo 'printf "pcm.!default { type plug slave.pcm \"hw:Loopback,0,0\" }\nctl.!default { type hw card Loopback }\n" >/root/.asoundrc'
  printf 'cd %q\n' "$PWD"
  printf '%q ' "$@"
  echo
} >"$CTL/run.sh"

QEMU=(qemu-system-x86_64 -machine pc,accel=tcg -cpu max -smp "$CPUS" -m 1024
      -nodefaults -no-user-config -display none -no-reboot
      -serial "file:$CTL/console.log"
      -kernel "$BOOT" -initrd "$INITRD"
      -append "console=ttyS0 quiet loglevel=3 panic=-1 mitigations=off rdinit=/init"
      -virtfs "local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap"
      -virtfs "local,path=$IODIR,mount_tag=io,security_model=none,multidevs=remap")
# qboot starts a kernel faster than the default firmware.
[ -f /usr/share/qemu/qboot.rom ] && QEMU+=(-bios /usr/share/qemu/qboot.rom)

"${QEMU[@]}" </dev/null >"$CTL/qemu.log" 2>&1 &
QPID=$!
cleanup() {
  kill "$QPID" 2>/dev/null || true
  [ "$REMOVE_IO" = 0 ] || rm -rf "$IODIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
: >"$CTL/stdout"
: >"$CTL/stderr"
# The command's output as it comes, so that a long run shows where it is.
tail -q -n +1 -s 0.3 -F --pid="$QPID" "$CTL/stdout" 2>/dev/null &
tail -q -n +1 -s 0.3 -F --pid="$QPID" "$CTL/stderr" >&2 2>/dev/null &
DEADLINE=$(($(date +%s) + LIMIT))
TIMED_OUT=0
while kill -0 "$QPID" 2>/dev/null; do
  if [ "$(date +%s)" -ge "$DEADLINE" ]; then
    TIMED_OUT=1
    kill "$QPID" 2>/dev/null || true
    break
  fi
  sleep 0.2
done
wait "$QPID" 2>/dev/null || true
wait 2>/dev/null || true

if [ "$TIMED_OUT" = 1 ]; then
  echo "vm-run: time limit of $LIMIT s hit, the guest was stopped" >&2
  exit 124
fi
if [ ! -f "$CTL/rc" ]; then
  echo "vm-run: the guest did not run the command; its console:" >&2
  cat "$CTL/console.log" "$CTL/qemu.log" >&2 2>/dev/null || true
  [ -f "$CTL/guest-error" ] && echo "vm-run: $(cat "$CTL/guest-error")" >&2
  exit 125
fi
exit "$(cat "$CTL/rc")"
