#!/usr/bin/env bash
# Installs into a scratch root and builds the Debian package, then checks that every
# file lands where the desktop expects it and that the metadata validates.
set -euo pipefail
BUILD=${1:?usage: $0 BUILD_DIR}
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >/dev/null
expected=(
    usr/bin/kvadrix
    usr/share/applications/org.example.Kvadrix.desktop
    usr/share/metainfo/org.example.Kvadrix.metainfo.xml
    usr/share/icons/hicolor/32x32/apps/org.example.Kvadrix.png
    usr/share/icons/hicolor/48x48/apps/org.example.Kvadrix.png
    usr/share/icons/hicolor/64x64/apps/org.example.Kvadrix.png
    usr/share/icons/hicolor/128x128/apps/org.example.Kvadrix.png
    usr/share/icons/hicolor/256x256/apps/org.example.Kvadrix.png
    usr/share/kvadrix/Puzzles/cottage.bmp
    usr/share/kvadrix/Puzzles/harbour.jpg
    usr/share/kvadrix/Puzzles/skyline.jpg
    usr/share/kvadrix/Puzzles/clock.gif
    usr/share/doc/kvadrix/copyright
)
for file in "${expected[@]}"; do
    [[ -f "$ROOT/$file" ]] || fail "$file is not installed"
done
[[ "$(cd "$ROOT" && find . -type f | wc -l)" -eq ${#expected[@]} ]] || fail "unexpected files installed"
for size in 32 48 64 128 256; do
    file -b "$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/org.example.Kvadrix.png" | grep -q "$size x $size" ||
        fail "the ${size}x${size} icon has the wrong size"
done
desktop-file-validate "$ROOT/usr/share/applications/org.example.Kvadrix.desktop"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/org.example.Kvadrix.metainfo.xml" >/dev/null

# Installed, the game finds its sample folder under the data folder.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$ROOT"
(cd / && exec "$ROOT/usr/bin/kvadrix" >/dev/null 2>&1) &
pid=$!
for _ in $(seq 300); do
    [[ "$(readlink "/proc/$pid/cwd")" == "$ROOT/usr/share/kvadrix/Puzzles" ]] && break
    sleep 0.1
done
[[ "$(readlink "/proc/$pid/cwd")" == "$ROOT/usr/share/kvadrix/Puzzles" ]] || fail "installed game did not start in its sample folder"
kill "$pid"

# The package holds the same files and names its libraries.
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD"/kvadrix_*_*.deb | head -n1)
listed=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort)
[[ "$listed" == "$(printf '%s\n' "${expected[@]}" | sort)" ]] || fail "package file list: $listed"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libsdl2-2.0-0 qt6-qpa-plugins; do
    [[ "$depends" == *"$lib"* ]] || fail "package does not depend on $lib: $depends"
done
echo "install: 1 passed, 0 failed"
