#!/usr/bin/env bash
# Idle benchmark: CPU time and memory of the game over a stretch of time with the
# caption marquee running. Unique memory (the pages of its own) is what grows when a
# game keeps something at every step; resident memory also counts shared libraries.
set -euo pipefail
GAME=${1:?usage: $0 KVADRIX SECONDS}
SECONDS_IDLE=${2:-30}
"$GAME" >/dev/null 2>&1 &
pid=$!
# Past start-up and the sound device's release after five quiet seconds.
sleep "${WARM_UP:-8}"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
uss() { awk '/^Private_/ {kib += $2} END {print kib}' "/proc/$pid/smaps_rollup"; }
t0=$(ticks) m0=$(rss) u0=$(uss)
sleep "$SECONDS_IDLE"
t1=$(ticks) m1=$(rss) u1=$(uss)
kill "$pid"
hz=$(getconf CLK_TCK)
awk -v t="$((t1 - t0))" -v hz="$hz" -v s="$SECONDS_IDLE" -v m0="$m0" -v m1="$m1" -v u0="$u0" -v u1="$u1" 'BEGIN {
    printf "%-44s %12.3f\n", "idle CPU, % of one core", 100 * t / hz / s
    printf "%-44s %12d\n", "resident KiB at the start", m0
    printf "%-44s %12d\n", "resident KiB " s " s later", m1
    printf "%-44s %12d\n", "unique KiB at the start", u0
    printf "%-44s %12d\n", "unique KiB " s " s later", u1
    printf "%-44s %12.3f\n", "unique memory growth, MB an hour", (u1 - u0) / 1024 * 3600 / s }'
