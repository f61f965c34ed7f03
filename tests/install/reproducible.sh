#!/usr/bin/env bash
# Debian rebuilds every package and compares the bytes. Two `make package` runs of the
# same sources, from folders of different names and at different times, under
# different umasks, time zones, locales and numbers of jobs, must give the same .deb,
# with every folder 0755, every file 0644 or 0755 and everything owned by root.
set -euo pipefail
SOURCE=${1:?usage: $0 SOURCE_DIR}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The sources as they stand, without build folders or history.
copy_sources() { # destination
    mkdir -p "$1"
    tar -C "$SOURCE" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$1" -xf -
}
copy_sources "$WORK/a/src"
copy_sources "$WORK/another/longer/source"

build() { # source umask time-zone locale jobs
    (cd "$1" && umask "$2" && TZ=$3 LC_ALL=$4 make package JOBS="$5" BUILD="$1/out" >"$1.log" 2>&1) ||
        fail "make package in $1: $(tail -n 20 "$1.log")"
    ls "$1"/out-release/kvadrix_*.deb
}
first=$(build "$WORK/a/src" 022 UTC C 2)
second=$(build "$WORK/another/longer/source" 077 Pacific/Kiritimati C.UTF-8 "$(nproc)")

members() { dpkg-deb --fsys-tarfile "$1" | tar -tv --numeric-owner; }
if ! cmp -s "$first" "$second"; then
    diff <(members "$first") <(members "$second") | head -n 20 >&2 || true
    mkdir "$WORK/x" "$WORK/y"
    dpkg-deb -R "$first" "$WORK/x"
    dpkg-deb -R "$second" "$WORK/y"
    diff -r "$WORK/x" "$WORK/y" | head -n 20 >&2 || true
    fail "two builds of the same sources gave different packages"
fi
while read -r mode owner _ _ _ name; do
    case "$mode" in
        d*) [[ "$mode" == drwxr-xr-x ]] || fail "$name has mode $mode" ;;
        -*) [[ "$mode" == -rw-r--r-- || "$mode" == -rwxr-xr-x ]] || fail "$name has mode $mode" ;;
    esac
    [[ "$owner" == 0/0 ]] || fail "$name is owned by $owner"
done < <(members "$first")
echo "reproducible: 1 passed, 0 failed"
