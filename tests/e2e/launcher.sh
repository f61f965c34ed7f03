#!/usr/bin/env bash
# A desktop shell matches a running window to its launcher by the entry's
# StartupWMClass and the window's WM_CLASS, KWin by the window's
# _KDE_NET_WM_DESKTOP_FILE: the installed game, started as the installed entry says
# (also through a link of another name), names the class its entry gives and the
# entry's id.
source "$(dirname "$0")/lib.sh"
BUILD=${2:?usage: $0 KVADRIX BUILD_DIR}
ROOT="$WORK/root"
DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >/dev/null
entry=$(ls "$ROOT"/usr/share/applications/*.desktop)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ -n "$wm_class" ]] || fail "the desktop entry gives no StartupWMClass"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
start_x
ln -s "$ROOT/usr/games/$exec_line" "$WORK/another-name"
for GAME in "$ROOT/usr/games/$exec_line" "$WORK/another-name"; do
    start_game
    # WM_CLASS(STRING) = "instance", "class"
    class=$(xprop -id "$WINDOW" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"$/\2/p')
    [[ "$class" == "$wm_class" ]] || fail "$GAME: the window's class is '$class', its entry's StartupWMClass '$wm_class'"
    # _KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = "id"
    desktop_file=$(xprop -id "$WINDOW" _KDE_NET_WM_DESKTOP_FILE | sed -n 's/^_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = "\(.*\)"$/\1/p')
    [[ "$desktop_file" == "$(basename "$entry" .desktop)" ]] ||
        fail "$GAME: the window names the desktop entry '$desktop_file', not $(basename "$entry" .desktop)"
    stop "$GAME_PID"
done
pass e2e_launcher
