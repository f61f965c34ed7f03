#!/usr/bin/env bash
# Socket benchmark: how long a stream of connections to the single-instance socket
# holds the window up. Sixteen processes connect and close, eight send a request to
# come to the front, as fast as they can; meanwhile every caption the marquee writes
# (every 300 ms) is taken from the X server as it changes. The longest pause between
# two captions, less the marquee's 300 ms, is the longest hold.
set -euo pipefail
GAME=${1:?usage: $0 KVADRIX FLOOD [SECONDS]}
FLOOD=${2:?usage: $0 KVADRIX FLOOD [SECONDS]}
SECONDS_FLOOD=${3:-6}
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="$WORK"
"$GAME" >/dev/null 2>&1 &
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --classname kvadrix 2>/dev/null | head -n1) && [[ -n "$window" ]] && break
    sleep 0.1
done
for mode in close{,,,,,,,,,,,,,,,} show{,,,,,,,}; do
    "$FLOOD" "$WORK/kvadrix-$(id -u).socket" "$mode" &
done
sleep 1
timeout "$SECONDS_FLOOD" xprop -spy -id "$window" WM_NAME | while read -r _; do date +%s.%N; done >"$WORK/captions" || true
awk -v s="$SECONDS_FLOOD" 'NR > 1 {gap = $1 - last; if (gap > longest) longest = gap} {last = $1}
    END {
        # Inside printf's arguments awk reads ">" as a redirection, so the hold is worked out first.
        hold = longest - 0.3
        if (hold < 0) hold = 0
        printf "%-44s %12d\n", "captions written in " s " s of connections", NR
        printf "%-44s %12.3f\n", "longest hold of the window, seconds", hold
    }' "$WORK/captions"
