#!/usr/bin/env bash
# Installs what the virtual machine of the real-kernel tests needs: QEMU, Debian's kernel with its
# sound modules, a static busybox for the guest's first steps, and the ALSA tools the tests compare
# with. Quick when all are present.
set -euo pipefail

PACKAGES=(qemu-system-x86 linux-image-amd64 busybox-static alsa-utils cpio kmod xz-utils)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "vm-setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another apt-get may be running on a shared machine: wait for its lock instead of failing.
APT=(apt-get -q -o DPkg::Lock::Timeout=900)
LOG=$(mktemp)
if ! "${APT[@]}" -y --no-install-recommends install "${missing[@]}" >"$LOG" 2>&1; then
  "${APT[@]}" update >>"$LOG" 2>&1 || true
  "${APT[@]}" -y --no-install-recommends install "${missing[@]}" >>"$LOG" 2>&1 ||
    { tail -n 20 "$LOG" >&2; rm -f "$LOG"; exit 1; }
fi
rm -f "$LOG"
