#!/usr/bin/env bash
# Runs the sound server tests against a private PulseAudio with a null sink.
source "$(dirname "$0")/lib.sh"
TEST=$GAME
start_pulse tests
export PULSE_SERVER=$PULSE_ADDRESS KVADRIX_SINK=tests
unset SDL_AUDIODRIVER
"$TEST"
