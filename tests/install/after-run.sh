#!/usr/bin/env bash
# A player's way as the README gives it: `make run` (here `make game`, the same without
# starting the game), then the README's `cmake --install` line, then its uninstall line,
# which takes away every file the install put there. The manual page names the sample
# folder under the prefix it went to.
set -euo pipefail
SOURCE=${1:?usage: $0 SOURCE_DIR}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
readme_line() { grep -m1 "^    $1" "$SOURCE/README.md" | sed 's/^ *//; s/sudo //; s/ *#.*//'; }

env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$SOURCE" game BUILD="$WORK/build" >"$WORK/make.log" 2>&1 || fail "make game: $(tail -n 20 "$WORK/make.log")"
install=$(readme_line 'cmake --install build')
uninstall=$(readme_line 'xargs .*install_manifest.txt')
[[ -n "$install" && -n "$uninstall" ]] || fail "the README gives no install or uninstall line"
(cd "$WORK" && $install --prefix "$WORK/prefix" >install.log 2>&1) || fail "$install: $(cat "$WORK/install.log")"

installed=$(cd "$WORK" && find prefix -type f | sed "s|^|$WORK/|" | sort)
[[ -n "$installed" && "$installed" == "$(sort "$WORK/build/install_manifest.txt")" ]] ||
    fail "the manifest does not list what was installed: $(diff <(echo "$installed") <(sort "$WORK/build/install_manifest.txt"))"
zcat "$WORK/prefix/share/man/man6/kvadrix.6.gz" | grep -qF "$WORK/prefix/share/kvadrix/Puzzles/" ||
    fail "the manual page does not name the sample folder under the prefix"

(cd "$WORK" && eval "$uninstall") || fail "$uninstall failed"
left=$(find "$WORK/prefix" -type f)
[[ -z "$left" ]] || fail "left after the uninstall: $left"
echo "after-run: 1 passed, 0 failed"
