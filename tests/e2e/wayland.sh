#!/usr/bin/env bash
# Natively on Wayland, where Qt sends the program's name for an empty title, the
# marquee's empty frames still show nothing: read from the game's own requests to a
# headless compositor, the titles it sends over a whole turn of the marquee.
source "$(dirname "$0")/lib.sh"
export XDG_RUNTIME_DIR="$WORK" HOME="$WORK" SDL_AUDIODRIVER=dummy
unset DISPLAY
weston --backend=headless-backend.so --socket=kvadrix-test --idle-time=0 >"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
trap 'kill "$WESTON_PID" 2>/dev/null; cleanup' EXIT
eventually '[[ -S "$WORK/kvadrix-test" ]]' || fail "weston did not start: $(cat "$WORK/weston.log")"

WAYLAND_DISPLAY=kvadrix-test QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$GAME" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
titles() { sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\(.*\)")$/\1/p' "$WORK/game.log"; }
# The marquee's last frame, "x", and the empty frame that follows it. Two minutes is
# only the bound after which the marquee counts as stopped.
for _ in $(seq 1200); do
    [[ "$(titles | grep -x -A1 x | sed -n 2p)" ]] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(tail -n 5 "$WORK/game.log")"
    sleep 0.1
done
empty=$(titles | grep -x -A1 x | sed -n 2p)
[[ -n "$empty" ]] || fail "no frame followed the marquee's last: $(titles | tr '\n' '|')"
[[ "$empty" == $'\xe2\x80\x8b' ]] || fail "an empty frame's title is '$empty', not a zero-width space"
[[ -z "$(titles | grep -x kvadrix)" ]] || fail "the program's name was sent as a title"
pass e2e_wayland
