#!/usr/bin/env bash
# Runs every benchmark against a build folder on a private X server and a private
# sound server, and prints their tables.
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT

exec 3>"$WORK/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -br -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 1200); do [[ -s "$WORK/display" ]] && break; sleep 0.05; done
exec 3>&-
export DISPLAY=":$(head -n1 "$WORK/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK"

mkdir -p "$WORK/pulse"
PULSE_RUNTIME_PATH="$WORK/pulse" PULSE_STATE_PATH="$WORK/pulse" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=error \
    -L "module-null-sink sink_name=bench rate=48000" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse/native" >/dev/null 2>&1 &
for _ in $(seq 50); do [[ -S "$WORK/pulse/native" ]] && break; sleep 0.1; done
export PULSE_SERVER="unix:$WORK/pulse/native"

echo "== Start-up (median of ${ROUNDS:=15} alternating runs; ratios against the bare window)"
"$BUILD/bench/startup_bench" "$ROUNDS" \
    "bare Qt window=$BUILD/bench/bare_window" \
    "kvadrix, sound on the server=SDL_AUDIODRIVER=pulseaudio $BUILD/kvadrix" \
    "kvadrix, no sound device=SDL_AUDIODRIVER=dummy $BUILD/kvadrix"
echo
echo "== Start-up at a scale factor of 2, the 2x art drawn (ratios against the bare window at 2)"
"$BUILD/bench/startup_bench" "$ROUNDS" \
    "bare Qt window at 2=QT_SCALE_FACTOR=2 $BUILD/bench/bare_window" \
    "kvadrix at 2, sound on the server=QT_SCALE_FACTOR=2 SDL_AUDIODRIVER=pulseaudio $BUILD/kvadrix"
echo
echo "== One move"
"$BUILD/bench/move_bench"
echo
echo "== Opening a picture: hostile files against the budget"
"$BUILD/bench/picture_bench"
echo
for server in pulseaudio pipewire; do
    echo "== Sound through a null sink on $server"
    bash "$(dirname "$0")/sound.sh" "$BUILD/bench/sound_bench" "$server" || echo "(no sound server)"
    echo
done
echo
echo "== A stream of connections to the single-instance socket"
"$(dirname "$0")/flood.sh" "$BUILD/kvadrix" "$BUILD/tests/flood"
echo
echo "== The caption's marquee, stepped as fast as it goes"
"$BUILD/bench/marquee_bench"
echo
echo "== Idle for ${IDLE_SECONDS:=30} s with the marquee running"
SDL_AUDIODRIVER=pulseaudio "$(dirname "$0")/idle.sh" "$BUILD/kvadrix" "$IDLE_SECONDS"
