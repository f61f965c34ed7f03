#!/usr/bin/env bash
# Runs the sound server tests against a private sound server with null sinks:
# PulseAudio, or PipeWire as Debian's desktops run it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/soundservers.sh"
SERVER=${2:?usage: $0 TST_SOUNDSERVER pulseaudio|pipewire}
"start_$SERVER" tests
export KVADRIX_SERVER=$SERVER KVADRIX_SINK=tests KVADRIX_SERVER_PID=$SOUND_SERVER_PID QT_QPA_PLATFORM=offscreen \
    KVADRIX_SERVER_LOG=${SOUND_SERVER_LOG:-} KVADRIX_RECORDINGS=$WORK
unset SDL_AUDIODRIVER
"$GAME"
