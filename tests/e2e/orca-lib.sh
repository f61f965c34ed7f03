# The game under the Orca screen reader, as a blind player runs it: a private session
# bus with dconf holding the desktop's accessibility switches in the test's HOME, the
# accessibility bus it starts, speech-dispatcher speaking with espeak-ng into a
# private PulseAudio null sink, openbox, and Orca itself writing everything it says to
# its debug log ("SPEECH OUTPUT: '...'" lines). Orca runs once a user on the whole
# machine, so these tests run one at a time. Sourced after lib.sh.
ORCA_PID=
ORCA_LOG=

# Orca's own end first, so that the next test can start its own.
orca_cleanup() {
    if [[ -n "$ORCA_PID" ]]; then
        kill "$ORCA_PID" 2>/dev/null || true
        # Ten seconds are only the bound after which Orca is killed.
        for _ in $(seq 100); do
            kill -0 "$ORCA_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$ORCA_PID" 2>/dev/null || true
    fi
    cleanup
}
trap orca_cleanup EXIT

# Everything a screen reader needs before it starts; Orca starts with start_orca.
start_orca_desktop() {
    start_x
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    start_session_bus
    start_pulse speech
    export PULSE_SERVER=$PULSE_ADDRESS
    # The services the bus starts on demand (dconf, the accessibility bus) work in
    # this test's HOME, on its display and its sound server.
    dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR \
        DISPLAY PULSE_SERVER PULSE_CLIENTCONFIG
    # The desktop's switches, kept in dconf as a desktop keeps them; the accessibility
    # bus follows toolkit-accessibility, and the game's toolkit follows the bus.
    gsettings set org.gnome.desktop.interface toolkit-accessibility true
    gsettings set org.gnome.desktop.a11y.applications screen-reader-enabled true
    eventually '[[ "$(dconf read /org/gnome/desktop/interface/toolkit-accessibility)" == true ]]' ||
        fail "dconf did not keep the accessibility switch"
    mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$WORK/speechd"
    cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AudioOutputMethod "pulse"
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
CONF
    # Where Orca's speech client looks for it, so that it starts none of its own.
    mkdir -p "$XDG_RUNTIME_DIR/speech-dispatcher"
    spawn speechd speech-dispatcher -s -t 0 -L "$WORK/speechd" -C "$XDG_CONFIG_HOME/speech-dispatcher" \
        -c unix_socket -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock"
    eventually '[[ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ]]' ||
        fail "speech-dispatcher did not start: $(cat "$WORK/speechd.log")"
    start_wm
}

# Starts Orca and waits until it speaks; sets ORCA_PID and ORCA_LOG. Orca writes its
# debug log line by line only to a terminal, so it writes to one that `script` copies
# into the log as it comes.
start_orca() {
    ORCA_LOG="$WORK/orca.log"
    # One Orca test at a time on the machine, however the tests are run; the lock goes
    # with the last process holding it, Orca's own included. Fifteen minutes are only
    # the bound after which another test counts as stuck.
    local lock
    exec {lock}>"/tmp/kvadrix-orca-$(id -u).lock"
    flock -w 900 "$lock" || fail "another Orca test has run for fifteen minutes"
    eventually '! pgrep -u "$(id -u)" -x orca >/dev/null' 60 ||
        fail "another Orca of this user runs on the machine; Orca allows one"
    spawn orca-terminal script -qfec "exec orca --debug-file=/dev/stdout" "$ORCA_LOG"
    local terminal=$SPAWNED_PID
    eventually 'grep -q "SPEECH OUTPUT" "$ORCA_LOG" 2>/dev/null' 60 ||
        fail "Orca did not start speaking: $(tail -n 20 "$ORCA_LOG" 2>/dev/null)"
    ORCA_PID=$(pgrep -P "$terminal" -x orca)
}

# Everything Orca has said since the mark, an utterance a line.
MARK=0
mark_speech() { MARK=$(grep -c "SPEECH OUTPUT" "$ORCA_LOG" || true); }
spoken() {
    grep "SPEECH OUTPUT" "$ORCA_LOG" | tail -n +$((MARK + 1)) | tr -d '\r' |
        sed -E "s/^.*SPEECH OUTPUT: '(.*)' ?\[?\{'established'.*$/\1/; s/ $//" || true
}

# Waits until Orca has said a line matching the extended pattern since the mark.
expect_spoken() { # pattern what
    EXPECTED=$1
    eventually 'spoken | grep -Eq -- "$EXPECTED"' || fail "$2: Orca did not say /$1/; it said: $(spoken | paste -sd'|')"
}

# Fails if Orca has said more than one line matching the pattern since the mark: a
# piece of news heard twice, by two routes.
said_once() { # pattern what
    local count
    count=$(spoken | grep -Ec -- "$1" || true)
    ((count <= 1)) || fail "$2 was said $count times: $(spoken | paste -sd'|')"
}

# Keys as a hand presses them: each held down a moment, modifiers first and let go
# last. An instant chord can be lost between the toolkit and the screen reader.
press() { # key[+key...] ...
    local chord part i
    for chord in "$@"; do
        IFS=+ read -r -a parts <<<"$chord"
        for part in "${parts[@]}"; do
            xdotool keydown "$part"
            sleep 0.05
        done
        for ((i = ${#parts[@]} - 1; i >= 0; i--)); do
            xdotool keyup "${parts[i]}"
            sleep 0.05
        done
        sleep 0.15
    done
}
