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
# Waiting for the game's answer: past the X connection (the toolkit's threads are
# running) and in its poll (ppoll), with the termination signals open.
case $(uname -m) in
    x86_64) PPOLL=271 ;;
    aarch64) PPOLL=73 ;;
    *) echo "e2e_stopped: no ppoll number known for $(uname -m)" >&2; exit 1 ;;
esac
waiting() {
    local threads syscall
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    read -r syscall _ <"/proc/$1/syscall" 2>/dev/null || return 1
    (( threads > 1 )) && [[ "$syscall" == "$PPOLL" ]]
}
# Running still: neither gone nor ended and waiting to be reaped.
alive() { [[ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" =~ ^[^Z]$ ]]; }
# SIGTERM to a start while it waits ends it. A start may give up before the signal
# reaches it on a busy machine; another one is tried then. (Bash runs its background
# jobs with SIGINT ignored, so Ctrl+C is left to the unit tests.)
ended=
for attempt in {1..5}; do
    spawn "ended$attempt" "$GAME"
    pid=$SPAWNED_PID
    for _ in $(seq 6000); do waiting "$pid" && break; alive "$pid" || break; sleep 0.01; done
    alive "$pid" || { wait "$pid" || true; continue; } # gave up first
    waiting "$pid" || fail "a start never waited for the game: $(cat "$WORK/ended$attempt.log")"
    kill -TERM "$pid"
    eventually "! alive $pid" || fail "SIGTERM did not end a start waiting for the game"
    status=0
    wait "$pid" || status=$?
    if (( status == 128 + 15 )); then
        ended=yes
        break
    fi
    (( status == 1 )) || fail "a start given SIGTERM ended with status $status: $(cat "$WORK/ended$attempt.log")"
done
[[ -n "$ended" ]] || fail "every start gave up before SIGTERM reached it"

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
