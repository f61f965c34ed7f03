#!/usr/bin/env bash
# Runs the sound server tests against a private PulseAudio with a null sink.
set -euo pipefail
TEST=${1:?usage: $0 TST_SOUNDSERVER}
WORK=$(mktemp -d)
trap 'kill "$PULSE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/pulse"
PULSE_RUNTIME_PATH="$WORK/pulse" PULSE_STATE_PATH="$WORK/pulse" HOME="$WORK" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-level=error \
    -L "module-null-sink sink_name=tests rate=48000" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse/native" >"$WORK/pulse.log" 2>&1 &
PULSE_PID=$!
# A minute is only the bound after which the server counts as never started.
for _ in $(seq 600); do
    [[ -S "$WORK/pulse/native" ]] && break
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.1
done
[[ -S "$WORK/pulse/native" ]] || { echo "FAIL: the sound server did not start: $(cat "$WORK/pulse.log")" >&2; exit 1; }
export PULSE_SERVER="unix:$WORK/pulse/native" KVADRIX_SINK=tests HOME="$WORK" XDG_RUNTIME_DIR="$WORK"
unset SDL_AUDIODRIVER
"$TEST"
