#!/usr/bin/env bash
# Checks the desktop integration and the Debian package built from an existing build folder
# (default build, the test build): launcher and AppStream files validate, the package holds
# exactly the expected files and dependencies, lintian finds no error, the unpacked programs run,
# and a file manager opening a MIDI file starts `zelbrin FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-build}
APP_ID=org.zelbrin.Zelbrin
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

desktop-file-validate "resources/$APP_ID.desktop"
# Pedantic: a hint is as unwelcome in the software centres as a warning.
appstreamcli validate --pedantic --no-net "resources/$APP_ID.metainfo.xml" >/dev/null ||
  { appstreamcli validate --pedantic --no-net "resources/$APP_ID.metainfo.xml"; fail "AppStream metadata"; }
for completion in resources/completions/*; do
  bash -n "$completion" || fail "$completion is not valid bash"
done
for page in man/*.1 man/*/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

DEB=$(scripts/package.sh "$BUILD" 2>"$SCRATCH/package.log" | tail -n 1) ||
  { cat "$SCRATCH/package.log" >&2; fail "the package could not be built"; }

# The window program is part of the package as soon as its source is.
WITH_APP=false
[ -f src/app/CMakeLists.txt ] && WITH_APP=true

expected=(
  usr/bin/zelbrin-cli
  usr/share/bash-completion/completions/zelbrin-cli
  usr/share/doc/zelbrin/changelog.gz
  usr/share/doc/zelbrin/copyright
  usr/share/man/man1/zelbrin-cli.1.gz
)
if $WITH_APP; then
  expected+=(
    usr/bin/zelbrin
    usr/share/bash-completion/completions/zelbrin
    usr/share/man/man1/zelbrin.1.gz
    usr/share/man/de/man1/zelbrin.1.gz
    "usr/share/applications/$APP_ID.desktop"
    "usr/share/metainfo/$APP_ID.metainfo.xml"
    usr/share/mime/packages/zelbrin.xml
    usr/share/icons/hicolor/scalable/apps/zelbrin.svg
  )
  for size in 16 22 24 32 48 64 128 256 512; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/zelbrin.png")
  done
fi
printf '%s\n' "${expected[@]}" | sort >"$SCRATCH/expected"
dpkg-deb --fsys-tarfile "$DEB" | tar -t | grep -v '/$' | sed 's|^\./||' | sort >"$SCRATCH/actual"
diff -u "$SCRATCH/expected" "$SCRATCH/actual" || fail "unexpected file list in $DEB"

depends=$(dpkg-deb -f "$DEB" Depends)
needed=(libasound2 libfluidsynth3 "timgm6mb-soundfont | sf2-soundfont-gm")
$WITH_APP && needed+=(libqt6widgets6 qt6-qpa-plugins)
for package in "${needed[@]}"; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
recommends=$(dpkg-deb -f "$DEB" Recommends)
recommended=(fluid-soundfont-gm fonts-noto-cjk)
$WITH_APP && recommended+=(qt6-translations-l10n)
for package in "${recommended[@]}"; do
  [[ ", $recommends," == *", $package"[\ ,]* ]] || fail "Recommends lacks $package: $recommends"
done

if ! lintian --fail-on error "$DEB" >"$SCRATCH/lintian" 2>&1; then
  cat "$SCRATCH/lintian" >&2
  fail "lintian reports errors"
fi
grep -v 'root privileges' "$SCRATCH/lintian" || true

# The unpacked programs run with the system's libraries alone.
PKG="$SCRATCH/pkg"
dpkg -x "$DEB" "$PKG"
for program in "$PKG"/usr/bin/*; do
  if ldd "$program" | grep -q 'not found'; then fail "$(basename "$program"): missing libraries"; fi
done
"$PKG/usr/bin/zelbrin-cli" info examples/alle-meine-entchen.kar >"$SCRATCH/info.txt" ||
  fail "zelbrin-cli info failed on the karaoke example"
grep -q '"Alle meine Entchen"' "$SCRATCH/info.txt" && grep -q '^Lyrics: [1-9]' "$SCRATCH/info.txt" ||
  fail "zelbrin-cli info from the package did not read the karaoke example"
"$PKG/usr/bin/zelbrin-cli" --version | grep -qx "zelbrin-cli $(dpkg-deb -f "$DEB" Version)" ||
  fail "zelbrin-cli --version does not name the package's version"
if $WITH_APP; then
  "$PKG/usr/bin/zelbrin" --version | grep -qx "zelbrin $(dpkg-deb -f "$DEB" Version)" ||
    fail "zelbrin --version does not name the package's version"
fi

# A file manager asks the MIME database for a file's type and the launcher for its program:
# opening .kar, .mid, .rmi (by name and by content) must run `zelbrin FILE` with the whole path.
# The files come from the package once it holds the window program, from resources/ before.
SHARED_FILES="$ROOT/resources"
MIME_XML="$SHARED_FILES/zelbrin-mime.xml"
if $WITH_APP; then
  SHARED_FILES="$PKG/usr/share/applications"
  MIME_XML="$PKG/usr/share/mime/packages/zelbrin.xml"
fi
(
  SHARE="$SCRATCH/share"
  mkdir -p "$SHARE/mime/packages" "$SHARE/applications" "$SCRATCH/bin" "$SCRATCH/home"
  cp /usr/share/mime/packages/freedesktop.org.xml "$SHARE/mime/packages/"
  cp "$MIME_XML" "$SHARE/mime/packages/zelbrin.xml"
  XDG_DATA_DIRS="$SHARE" update-mime-database "$SHARE/mime"
  cp "$SHARED_FILES/$APP_ID.desktop" "$SHARE/applications/"
  update-desktop-database "$SHARE/applications"
  # A stand-in for the program records the arguments it was started with.
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$SCRATCH" >"$SCRATCH/bin/zelbrin"
  chmod +x "$SCRATCH/bin/zelbrin"
  FILES="$SCRATCH/Meine Lieder"
  mkdir -p "$FILES"
  cp examples/alle-meine-entchen.kar "$FILES/Entchen.KAR"
  cp examples/entchen-format0.mid "$FILES/entchen.mid"
  printf 'RIFF\x0e\x00\x00\x00RMIDdata\x00\x00\x00\x00' >"$FILES/riff.rmi"
  cp "$FILES/riff.rmi" "$FILES/riff-without-extension"
  : >"$SCRATCH/opened"
  for file in "$FILES"/*; do
    env -i PATH="$SCRATCH/bin:/usr/bin:/bin" HOME="$SCRATCH/home" XDG_DATA_HOME="$SCRATCH/home" \
      XDG_CONFIG_HOME="$SCRATCH/home" XDG_DATA_DIRS="$SHARE" gio open "$file"
  done
  for _ in $(seq 50); do
    [ "$(wc -l <"$SCRATCH/opened")" -ge 4 ] && break
    sleep 0.1
  done
  printf '%s\n' "$FILES"/* | sort >"$SCRATCH/expected-opened"
  sort "$SCRATCH/opened" | diff -u "$SCRATCH/expected-opened" - || fail "opening MIDI files did not start zelbrin FILE"
)

echo "check-package: $(basename "$DEB") passes"
