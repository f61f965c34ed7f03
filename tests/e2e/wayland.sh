#!/usr/bin/env bash
# Natively on Wayland, where Qt sends the program's name for an empty title, the
# marquee's empty frames still show nothing: read from the game's own requests to a
# headless compositor, the titles it sends over a whole turn of the marquee.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
unset DISPLAY
spawn weston weston --backend=headless-backend.so --socket=kvadrix-test --idle-time=0
eventually '[[ -S "$WORK/kvadrix-test" ]]' || fail "weston did not start: $(cat "$WORK/weston.log")"

spawn game env WAYLAND_DISPLAY=kvadrix-test QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$GAME"
GAME_PID=$SPAWNED_PID
# libwayland writes xdg_toplevel@25.set_title("x"), and since 1.23 also xdg_toplevel#25.
titles() { sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_title("\(.*\)")$/\1/p' "$WORK/game.log"; }
after_last_frame() { titles | grep -x -A1 x | sed -n 2p || true; }
# The marquee's last frame, "x", and the empty frame that follows it. Two minutes is
# only the bound after which the marquee counts as stopped.
for _ in $(seq 1200); do
    [[ -n "$(after_last_frame)" ]] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(tail -n 5 "$WORK/game.log")"
    sleep 0.1
done
empty=$(after_last_frame)
[[ -n "$empty" ]] || fail "no title followed the marquee's last frame: $(titles | tr '\n' '|')"
[[ "$empty" == $'\xe2\x80\x8b' ]] || fail "an empty frame's title is '$empty', not a zero-width space"
[[ -z "$(titles | grep -x kvadrix || true)" ]] || fail "the program's name was sent as a title"
pass e2e_wayland
