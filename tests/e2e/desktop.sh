#!/usr/bin/env bash
# Under a real window manager: the window is centred with its frame, Alt+F4 on the
# About box leaves it open, and Alt+F4 on the main window ends the game cleanly.
source "$(dirname "$0")/lib.sh"
start_x
openbox >"$WORK/wm.log" 2>&1 &
WM_PID=$!
eventually 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window' || fail "the window manager did not start"
sleep 1 # the manager sets its check window before it manages new windows
start_game

frame_centred() {
    local extents left right top bottom
    extents=$(xprop -id "$WINDOW" _NET_FRAME_EXTENTS | sed 's/.*= //')
    IFS=', ' read -r left right top bottom <<<"$extents"
    [[ -n "$bottom" ]] || return 1
    read_geometry
    local frame_x=$((WIN_X - left)) frame_y=$((WIN_Y - top))
    local frame_w=$((WIN_W + left + right)) frame_h=$((WIN_H + top + bottom))
    (( frame_x == (1024 - frame_w) / 2 && frame_y == (768 - frame_h) / 2 ))
}
eventually frame_centred || fail "the framed window is not centred: $(xwininfo -id "$WINDOW" | grep Absolute | tr '\n' ' ')"

keys alt+h a
wait_for_window_named "Kvadrix - Version 3.0"
FOCUS=$FOUND keys alt+F4
sleep 0.5
[[ -n "$(xdotool search --onlyvisible --name 'Kvadrix - Version 3.0')" ]] || fail "Alt+F4 closed the About box"
FOCUS=$FOUND keys Return
eventually '[[ -z "$(xdotool search --onlyvisible --name "Kvadrix - Version 3.0")" ]]' || fail "OK did not close the About box"

keys alt+F4
eventually '! kill -0 "$GAME_PID" 2>/dev/null' || fail "the close request did not end the game"
wait "$GAME_PID" || fail "the game did not end cleanly after the close request"
GAME_PID=
kill "$WM_PID"
pass e2e_desktop
