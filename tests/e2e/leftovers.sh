#!/usr/bin/env bash
# Nothing an end-to-end test starts outlives it, however it ends: a test with an X
# server, a sound server, a session bus and the game running that fails, or is ended
# by SIGTERM (a newer ctest's timeout), SIGINT (Ctrl+C) or SIGKILL (an older ctest's
# timeout).
source "$(dirname "$0")/lib.sh"
MARK=kvadrix-leftovers-$$-$RANDOM

# The processes whose environment carries the mark, one "pid name" a line.
marked() {
    local environ
    for environ in $(grep -lzx "KVADRIX_MARK=$MARK" /proc/[0-9]*/environ 2>/dev/null); do
        echo "$(cut -d/ -f3 <<<"$environ") $(cat "${environ%environ}comm" 2>/dev/null)"
    done
}

# A test that brings everything up, says so, then fails once told to, or waits to be
# ended.
cat >"$WORK/inner.sh" <<'INNER'
source "$LIB" "$GAME"
start_x
start_pulse leftovers
start_session_bus
start_game
echo up >"$READY"
if [[ -n "${FAIL_NOW:-}" ]]; then
    eventually '[[ -e "$READY.fail" ]]' 60
    fail "as asked"
fi
wait "$GAME_PID"
INNER

for ending in failure TERM INT KILL; do
    rm -f "$WORK/ready" "$WORK/ready.fail"
    # SIGINT as a terminal delivers it, not ignored as a shell starts its jobs.
    spawn "inner-$ending" env --default-signal=INT KVADRIX_MARK="$MARK" LIB="$(dirname "$0")/lib.sh" GAME="$GAME" \
        READY="$WORK/ready" FAIL_NOW="$([[ $ending == failure ]] && echo 1)" bash "$WORK/inner.sh"
    inner=$SPAWNED_PID
    eventually '[[ -s "$WORK/ready" ]] || ! kill -0 "$inner" 2>/dev/null' 60
    [[ -s "$WORK/ready" ]] || fail "the test to be ended did not start: $(cat "$WORK/inner-$ending.log")"
    running=$(marked | awk '{print $2}' | sort | tr '\n' ' ')
    [[ "$running" == *"Xvfb"*"dbus-daemon"*"kvadrix"*"pulseaudio"* ]] || fail "not all of the test's processes are marked: $running"
    if [[ "$ending" == failure ]]; then touch "$WORK/ready.fail"; else kill "-$ending" "$inner"; fi
    status=0
    wait "$inner" || status=$?
    [[ "$ending" != failure ]] || (( status == 1 )) || fail "the failing test ended with status $status"
    if ! eventually '[[ -z "$(marked)" ]]'; then
        rest=$(marked)
        # shellcheck disable=SC2046
        kill -KILL $(cut -d' ' -f1 <<<"$rest") 2>/dev/null || true
        fail "a test ended by $ending left behind: $(tr '\n' ' ' <<<"$rest")"
    fi
done
pass e2e_leftovers
