#!/usr/bin/env bash
# A running game that does not answer (stopped, as by Ctrl+Z) never holds up a later
# start: each one, however many at once, gives up with one line and status 1, also
# once the game's queue of connections is full; a termination signal ends one while
# it waits. Once the game runs again, a later start brings it to the front as ever.
source "$(dirname "$0")/lib.sh"
start_x
start_game
kill -STOP "$GAME_PID"

starts=()
for i in {0..6}; do
    spawn "start$i" timeout 60 "$GAME"
    starts+=("$SPAWNED_PID")
done
# Bash runs its background jobs with SIGINT ignored; this start is given SIGTERM.
spawn ended "$GAME"
ENDED=$SPAWNED_PID
# Waiting for the game's answer: past the X connection (the toolkit's threads are
# running) and in its poll (ppoll, system call 271 on x86-64), with the termination
# signals open.
waiting() {
    local threads syscall
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$ENDED/status" 2>/dev/null) || return 1
    read -r syscall _ <"/proc/$ENDED/syscall" 2>/dev/null || return 1
    (( threads > 1 )) && [[ "$syscall" == 271 ]] # ppoll
}
for _ in $(seq 6000); do waiting && break; kill -0 "$ENDED" 2>/dev/null || break; sleep 0.01; done
waiting || fail "the start to be ended never waited for the game: $(cat "$WORK/ended.log")"
kill -TERM "$ENDED"
status=0
wait "$ENDED" || status=$?
(( status == 128 + 15 )) || fail "SIGTERM did not end a start waiting for the game (status $status): $(cat "$WORK/ended.log")"

for i in "${!starts[@]}"; do
    status=0
    wait "${starts[$i]}" || status=$?
    (( status != 124 )) || fail "start $i hung with the game stopped"
    (( status == 1 )) || fail "start $i ended with status $status: $(cat "$WORK/start$i.log")"
    [[ "$(cat "$WORK/start$i.log")" == "kvadrix: the running game does not answer" ]] ||
        fail "start $i said: $(cat "$WORK/start$i.log")"
done

kill -CONT "$GAME_PID"
timeout 60 "$GAME" >"$WORK/later.log" 2>&1 || fail "a start once the game ran again: $(cat "$WORK/later.log")"
[[ ! -s "$WORK/later.log" ]] || fail "a start once the game ran again said: $(cat "$WORK/later.log")"
kill -0 "$GAME_PID" || fail "the game ended"
pass e2e_stopped
