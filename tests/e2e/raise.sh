#!/usr/bin/env bash
# Under a window manager, starting the game again brings the running one to the
# front: out of the minimised state, and from under another window. The second start
# itself ends at once, cleanly, without a window.
source "$(dirname "$0")/lib.sh"
start_x
start_wm
start_game

start_again() {
    timeout 30 "$GAME" >"$WORK/second.log" 2>&1 || fail "the second start did not end cleanly: $(cat "$WORK/second.log")"
    [[ "$(visible_windows)" -eq 1 ]] || fail "the second start showed a window"
}

xdotool windowminimize "$WINDOW"
eventually '! viewable "$WINDOW"' || fail "the window did not minimise"
start_again
eventually 'viewable "$WINDOW" && on_top "$WINDOW"' || fail "the second start did not restore the minimised window"

spawn cover xmessage -geometry 400x400+300+200 "a window over the game"
eventually 'cover=$(xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -n1) && on_top "$cover"' ||
    fail "the covering window did not come up"
start_again
eventually 'on_top "$WINDOW"' || fail "the second start did not raise the covered window"
kill -0 "$GAME_PID" || fail "the running game ended"
pass e2e_raise
