#!/usr/bin/env bash
# A stream of connections to the game's socket, some closing at once and some asking
# it to come to the front, never holds the window up: the caption goes on scrolling
# while they come, and once they stop a later start is answered.
source "$(dirname "$0")/lib.sh"
FLOOD=${2:?usage: $0 KVADRIX FLOOD}
start_x
start_game
flooders=()
for mode in close{,,,,,,,,,,,,,,,} show{,,,,,,,}; do
    spawn "flood${#flooders[@]}" "$FLOOD" "$WORK/kvadrix-$(id -u).socket" "$mode"
    flooders+=("$SPAWNED_PID")
done

# Ten steps of the marquee while the connections keep coming. The game held up for
# seconds at a time would take over twenty seconds for them.
frames=0
last=$(caption_pair)
advanced() {
    local now
    now=$(caption_pair)
    [[ "$now" != "$last" ]] && last=$now && frames=$((frames + 1))
    (( frames >= 10 ))
}
eventually advanced || fail "the caption stood still under the stream of connections ($frames frames)"
for pid in "${flooders[@]}"; do kill -0 "$pid" || fail "a connecting process ended early"; done
kill "${flooders[@]}"

timeout 60 "$GAME" >"$WORK/later.log" 2>&1 || fail "a later start: $(cat "$WORK/later.log")"
kill -0 "$GAME_PID" || fail "the game ended"
pass e2e_flood
