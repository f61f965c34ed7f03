#!/usr/bin/env bash
# Installs into a scratch root and builds the Debian package, then checks that every
# file lands where the desktop and Debian expect it, that the metadata validates, and
# that lintian finds no error in the package.
set -euo pipefail
BUILD=${1:?usage: $0 BUILD_DIR}
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >/dev/null
sizes=(16 24 32 48 64 128 256)
expected=(
    usr/games/kvadrix
    usr/share/applications/org.example.Kvadrix.desktop
    usr/share/metainfo/org.example.Kvadrix.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/org.example.Kvadrix.svg
    usr/share/kvadrix/Puzzles/cottage.bmp
    usr/share/kvadrix/Puzzles/harbour.jpg
    usr/share/kvadrix/Puzzles/skyline.jpg
    usr/share/kvadrix/Puzzles/clock.gif
    usr/share/man/man6/kvadrix.6.gz
    usr/share/doc/kvadrix/changelog.gz
    usr/share/doc/kvadrix/copyright
)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.example.Kvadrix.png")
done
for file in "${expected[@]}"; do
    [[ -f "$ROOT/$file" ]] || fail "$file is not installed"
done
[[ "$(cd "$ROOT" && find . -type f | wc -l)" -eq ${#expected[@]} ]] || fail "unexpected files installed"
for size in "${sizes[@]}"; do
    file -b "$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/org.example.Kvadrix.png" | grep -q "$size x $size" ||
        fail "the ${size}x${size} icon has the wrong size"
done
grep -q '<svg' "$ROOT/usr/share/icons/hicolor/scalable/apps/org.example.Kvadrix.svg" || fail "the scalable icon is no SVG"
entry="$ROOT/usr/share/applications/org.example.Kvadrix.desktop"
# Debian 12's validator predates the format's SingleMainWindow key (version 1.5).
errors=$(desktop-file-validate "$entry" 2>&1 | grep ' error: ' | grep -v 'key "SingleMainWindow"' || true)
[[ -z "$errors" ]] || fail "desktop-file-validate: $errors"
grep -qx 'SingleMainWindow=true' "$entry" || fail "the desktop entry does not say that the game runs once"
grep -qx 'Exec=kvadrix' "$entry" || fail "the desktop entry does not start kvadrix from the PATH"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/org.example.Kvadrix.metainfo.xml" >/dev/null
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$ROOT/usr/share/doc/kvadrix/copyright" ||
    fail "the copyright file is not in Debian's machine-readable format"

# The manual page renders without complaint and agrees with --help on the options.
man_text=$(MANWIDTH=80 man --warnings -l "$ROOT/usr/share/man/man6/kvadrix.6.gz" 2>"$ROOT/man.log")
[[ ! -s "$ROOT/man.log" ]] || fail "the manual page has faults: $(cat "$ROOT/man.log")"
help=$("$ROOT/usr/games/kvadrix" --help)
for option in $(grep -oE -- '--?[a-z]+' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$man_text" || fail "the manual page does not describe $option"
done
for option in $(grep -oE -- '\-\-[a-z]+' <<<"$man_text" | sort -u); do
    grep -qF -- "$option" <<<"$help" || fail "--help does not mention $option, which the manual page gives"
done
# The newest changelog entry is the version the game says it is.
changelog=$(dpkg-parsechangelog -l "$(dirname "$0")/../../packaging/changelog" -SVersion)
[[ "$("$ROOT/usr/games/kvadrix" --version)" == "kvadrix $changelog" ]] ||
    fail "--version says '$("$ROOT/usr/games/kvadrix" --version)', the changelog's newest entry $changelog"
# ...names the sample folder where it was installed...
grep -qF /usr/share/kvadrix/Puzzles/ <<<"$man_text" || fail "the manual page does not name the installed sample folder"
# ...and tells how to play without a mouse.
for word in Keyboard Escape Space Enter Up Alt+W "Screen readers" AT-SPI Press; do
    grep -qF -- "$word" <<<"$man_text" || fail "the manual page does not speak of $word"
done

# Installed, the game finds its sample folder under the data folder.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$ROOT"
(cd / && exec "$ROOT/usr/games/kvadrix" >/dev/null 2>&1) &
pid=$!
for _ in $(seq 300); do
    [[ "$(readlink "/proc/$pid/cwd")" == "$ROOT/usr/share/kvadrix/Puzzles" ]] && break
    sleep 0.1
done
[[ "$(readlink "/proc/$pid/cwd")" == "$ROOT/usr/share/kvadrix/Puzzles" ]] || fail "installed game did not start in its sample folder"
kill "$pid"

# The package holds the same files, stripped, names its libraries and is small.
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD"/kvadrix_*_*.deb | head -n1)
listed=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort)
[[ "$listed" == "$(printf '%s\n' "${expected[@]}" | sort)" ]] || fail "package file list: $listed"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libsdl2-2.0-0 qt6-qpa-plugins; do
    [[ "$depends" == *"$lib"* ]] || fail "package does not depend on $lib: $depends"
done
size=$(dpkg-deb -f "$deb" Installed-Size)
(( size < 1536 )) || fail "the package installs $size KiB, not under 1.5 MiB"
mkdir "$ROOT/unpacked"
dpkg-deb -x "$deb" "$ROOT/unpacked"
file -b "$ROOT/unpacked/usr/games/kvadrix" | grep -q ', stripped' || fail "the packaged game is not stripped"
lintian --fail-on error --suppress-tags-from-file "$(dirname "$0")/lintian-overrides" "$deb" >"$ROOT/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$ROOT/lintian.log")"
echo "install: 1 passed, 0 failed"
