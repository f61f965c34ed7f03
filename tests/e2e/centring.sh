#!/usr/bin/env bash
# Under openbox on a loaded machine, however late the manager frames and places the
# window, every start ends with the framed window exactly centred.
source "$(dirname "$0")/lib.sh"
STARTS=${STARTS:-15}
start_x
start_wm
for _ in 1 2 3; do
    spawn busy bash -c 'while :; do :; done'
done

for start in $(seq "$STARTS"); do
    start_game
    eventually "frame_centred $WINDOW" ||
        fail "start $start: the framed window is not centred: $(xwininfo -id "$WINDOW" | grep Absolute | tr '\n' ' ')"
    stop "$GAME_PID"
done
pass e2e_centring
