#!/usr/bin/env bash
# Runs the sound benchmark against a private sound server: pulseaudio or pipewire.
source "$(dirname "$0")/../tests/e2e/lib.sh" "${1:?usage: $0 SOUND_BENCH pulseaudio|pipewire}"
source "$(dirname "$0")/../tests/e2e/soundservers.sh"
"start_${2:?usage: $0 SOUND_BENCH pulseaudio|pipewire}" bench
export KVADRIX_SINK=bench
unset SDL_AUDIODRIVER
"$GAME"
