# The sound servers a desktop runs, private to the test, with null sinks; sourced
# after lib.sh, whose cleanup ends them. Each start exports PULSE_SERVER for the
# clients, SOUND_SERVER_PID (the process serving the PulseAudio protocol), under
# PipeWire SOUND_SERVER_LOG (the graph's log, with its missed deadlines), and
# KVADRIX_KILL_STREAMS, a command that makes the server end every playback stream.
# The sink named at the start runs at 48 kHz in stereo and is the default. Under
# PipeWire, whose graph takes the rate of the sink in use, SINK11025 (mono) and
# SINK22050 (stereo) run at the effects' own formats, so that what they carry is the
# effects' samples without a conversion of rate; KVADRIX_SINKS names them
# ("RATE:NAME ...").

# A server's own command-line socket takes commands pactl does not have.
SERVER_COMMAND='import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(sys.argv[2].encode() + b"\n")
s.shutdown(socket.SHUT_WR)
while s.recv(4096):
    pass'

start_pulseaudio() { # sink name
    start_pulse "$1"
    export PULSE_SERVER=$PULSE_ADDRESS
    SOUND_SERVER_PID=$PULSE_PID
    pactl load-module module-cli-protocol-unix "socket=$WORK/pulse/cli" >/dev/null
    pactl set-default-sink "$1"
    export KVADRIX_SINKS=""
    export KVADRIX_KILL_STREAMS="for input in \$(pactl list short sink-inputs | cut -f1); do
        python3 -c '$SERVER_COMMAND' $WORK/pulse/cli \"kill-sink-input \$input\"; done"
}

# PipeWire with WirePlumber to link the streams and pipewire-pulse serving the
# PulseAudio protocol, on a session bus, as a desktop runs them; the null sinks
# drive the graph.
start_pipewire() { # sink name
    local runtime="$WORK/pipewire"
    mkdir -p -m 700 "$runtime"
    mkdir -p "$WORK/config/pipewire/pipewire.conf.d"
    # The graph runs at the rate of the sink in use, and its shortest period is a
    # number of frames at the default rate, scaled to the rate in use: with the usual
    # 48 kHz and a floor of 32, a sink at 11025 Hz ran in periods of 2.9 ms, half of
    # what any desktop at 48 kHz runs (pipewire-pulse keeps its streams to 256 frames
    # there). On a loaded machine such a graph misses periods, and a recording then
    # lacks one whatever the player did. Counted from 11025 Hz, a floor of 64 frames
    # is 5.8 ms at both low rates and leaves 48 kHz at its 256 frames (5.3 ms).
    echo 'context.properties = { default.clock.allowed-rates = [ 11025 22050 48000 ] default.clock.rate = 11025 default.clock.min-quantum = 64 }' \
        >"$WORK/config/pipewire/pipewire.conf.d/rates.conf"
    start_session_bus
    # The graph's missed deadlines (a client too slow, an xrun) are logged, so that a
    # test can tell a period the server lost from a fault of the player.
    local daemon=(env -u DISPLAY XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"
        PIPEWIRE_DEBUG=2,pw.node:3)
    spawn pipewire "${daemon[@]}" pipewire
    eventually "[[ -S $runtime/pipewire-0 ]]" 60 || fail "PipeWire did not start: $(cat "$WORK/pipewire.log")"
    spawn wireplumber "${daemon[@]}" wireplumber
    spawn pipewire-pulse "${daemon[@]}" pipewire-pulse
    SOUND_SERVER_PID=$SPAWNED_PID
    export PULSE_SERVER="unix:$runtime/pulse/native" SOUND_SERVER_LOG="$WORK/pipewire.log"
    eventually 'pactl info >/dev/null 2>&1' 60 || fail "pipewire-pulse did not start: $(cat "$WORK/pipewire-pulse.log")"
    pactl load-module module-null-sink "sink_name=${1}11025" rate=11025 channels=1 >/dev/null
    pactl load-module module-null-sink "sink_name=${1}22050" rate=22050 channels=2 >/dev/null
    pactl load-module module-null-sink "sink_name=$1" rate=48000 >/dev/null
    eventually "pactl list short sinks | grep -q '[[:space:]]$1[[:space:]]'" 60 || fail "no null sink on PipeWire"
    pactl set-default-sink "$1"
    export KVADRIX_SINKS="11025:${1}11025 22050:${1}22050"
    export KVADRIX_KILL_STREAMS="PIPEWIRE_RUNTIME_DIR=$runtime pw-dump | python3 -c '
import json, sys
for node in json.load(sys.stdin):
    if node.get(\"info\", {}).get(\"props\", {}).get(\"media.class\") == \"Stream/Output/Audio\":
        print(node[\"id\"])' | xargs -r -n1 env PIPEWIRE_RUNTIME_DIR=$runtime pw-cli destroy >/dev/null"
}
