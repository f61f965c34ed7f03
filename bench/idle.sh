#!/usr/bin/env bash
# Idle benchmark: CPU time and resident memory of the game over a stretch of time
# with the caption marquee running.
set -euo pipefail
GAME=${1:?usage: $0 KVADRIX SECONDS}
SECONDS_IDLE=${2:-30}
"$GAME" >/dev/null 2>&1 &
pid=$!
# Past start-up and the sound device's release after five quiet seconds.
sleep "${WARM_UP:-8}"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
t0=$(ticks) m0=$(rss)
sleep "$SECONDS_IDLE"
t1=$(ticks) m1=$(rss)
kill "$pid"
hz=$(getconf CLK_TCK)
awk -v t="$((t1 - t0))" -v hz="$hz" -v s="$SECONDS_IDLE" -v m0="$m0" -v m1="$m1" 'BEGIN {
    printf "%-44s %12.3f\n", "idle CPU, % of one core", 100 * t / hz / s
    printf "%-44s %12d\n", "resident KiB at the start", m0
    printf "%-44s %12d\n", "resident KiB " s " s later", m1 }'
