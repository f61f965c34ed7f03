# Shared helpers for the end-to-end tests: a private X server, the real game on it,
# real input through xdotool and pixels read back from screenshots. KEEP_WORK=1 keeps
# the scratch folder (screenshots, the game's output) for a look after a failure.
set -euo pipefail

GAME=${1:?usage: $0 PATH_TO_KVADRIX}
WORK=$(mktemp -d)
GAME_PID=
# A test builds its own home and runtime folder, whoever runs it. A sound server is
# never started behind the test's back: one a client started by itself would outlive
# the test.
mkdir -p "$WORK/home"
printf 'autospawn = no\n' >"$WORK/client.conf"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK" PULSE_CLIENTCONFIG="$WORK/client.conf"

# Every process the test starts ends with it, however the test ends: passed, failed,
# interrupted or killed. Whatever still runs as a child of this shell is ended here,
# stopped ones too; a signal ends the test through this as well. What spawn starts is
# also killed if this shell dies first, by SIGKILL say, where no trap runs.
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
cleanup() {
    local children
    trap - HUP INT TERM
    children=$(pgrep -P $$ || true)
    if [[ -n "$children" ]]; then
        # shellcheck disable=SC2086
        kill -TERM $children 2>/dev/null || true
        # shellcheck disable=SC2086
        kill -CONT $children 2>/dev/null || true
        # Ten seconds are only the bound after which a child that ignores the
        # request is killed.
        for _ in $(seq 100); do
            children=$(pgrep -P $$ || true)
            [[ -z "$children" ]] && break
            sleep 0.1
        done
        # shellcheck disable=SC2086
        [[ -z "$children" ]] || kill -KILL $children 2>/dev/null || true
        wait 2>/dev/null || true
    fi
    [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$WORK"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts a command in the background that ends when this shell ends, its output in
# WORK/NAME.log; sets SPAWNED_PID.
spawn() { # name command...
    local name=$1
    shift
    setpriv --pdeathsig KILL -- "$@" >"$WORK/$name.log" 2>&1 &
    SPAWNED_PID=$!
}

# Ends a process this test started and collects its status.
stop() { # pid
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Whether the game ends by itself, cleanly, within a minute; a minute is only the
# bound after which it counts as never ending.
game_ends_cleanly() {
    local status=0
    timeout 60 tail --pid="$GAME_PID" -f /dev/null || return 1
    wait "$GAME_PID" || status=$?
    GAME_PID=
    return "$status"
}

# An X server on a display number of its own, chosen by the server itself, which
# writes the number once it takes connections. It never resets: a server resets
# whenever its last client leaves, and a client connecting in that moment (a window
# manager, xdotool, the game) is turned away.
start_x() {
    mkfifo "$WORK/display"
    spawn xvfb bash -c 'exec Xvfb -displayfd 3 -noreset -screen 0 "$1" -nolisten tcp 3>"$2"' \
        xvfb "${SCREEN:-1024x768x24}" "$WORK/display"
    XVFB_PID=$SPAWNED_PID
    # The number, or the end of the pipe if the server gave up.
    local number=
    read -r number <"$WORK/display" || true
    [[ -n "$number" ]] || fail "the X server did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$number"
    export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
}

# A private PulseAudio with a null sink of the given name, reached at PULSE_ADDRESS
# (for PULSE_SERVER); sets PULSE_PID.
start_pulse() { # sink name
    mkdir -p "$WORK/pulse"
    PULSE_ADDRESS="unix:$WORK/pulse/native"
    spawn pulse env PULSE_RUNTIME_PATH="$WORK/pulse" PULSE_STATE_PATH="$WORK/pulse" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-level=error \
        -L "module-null-sink sink_name=$1 rate=48000" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse/native"
    PULSE_PID=$SPAWNED_PID
    eventually 'PULSE_SERVER=$PULSE_ADDRESS pactl info >/dev/null 2>&1 || ! kill -0 "$PULSE_PID" 2>/dev/null'
    PULSE_SERVER=$PULSE_ADDRESS pactl info >/dev/null 2>&1 || fail "the sound server did not start: $(cat "$WORK/pulse.log")"
}

# A private session bus for the test, at DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
    mkfifo "$WORK/bus"
    spawn bus bash -c 'exec dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$1"' bus "$WORK/bus"
    local address=
    read -r address <"$WORK/bus" || true
    [[ -n "$address" ]] || fail "the session bus did not start: $(cat "$WORK/bus.log")"
    export DBUS_SESSION_BUS_ADDRESS=$address
}

# Starts the game and waits for its window; sets GAME_PID and WINDOW. The window is
# found by its instance name, which is the name the game was started by.
start_game() {
    spawn game "$GAME"
    GAME_PID=$SPAWNED_PID
    # Not piped into head: xdotool can list two windows, and a pipe closed after the
    # first would end it by SIGPIPE, a failure under pipefail.
    WINDOW=
    eventually 'WINDOW=$(xdotool search --all --onlyvisible --pid "$GAME_PID" --classname "$(basename "$GAME")") ||
        ! kill -0 "$GAME_PID" 2>/dev/null' 60
    [[ -n "$WINDOW" ]] ||
        fail "the game window did not appear ($(kill -0 "$GAME_PID" 2>/dev/null && echo running || echo ended)): $(cat "$WORK/game.log")"
    WINDOW=${WINDOW%%$'\n'*}
    read_geometry
    eventually painted || fail "the game window was never painted"
}

# The window's bottom-right corner shows the background's blue, not the server's black.
painted() {
    screenshot
    local r g b
    IFS=, read -r r g b <<<"$(convert "$WORK/shot.png" -format "%[fx:int(255*p{$((WIN_X + WIN_W - 3)),$((WIN_Y + WIN_H - 3))}.r)],%[fx:int(255*p{$((WIN_X + WIN_W - 3)),$((WIN_Y + WIN_H - 3))}.g)],%[fx:int(255*p{$((WIN_X + WIN_W - 3)),$((WIN_Y + WIN_H - 3))}.b)]" info:)"
    (( r == 0 && g == 0 && b > 0 ))
}

# WIN_X, WIN_Y, WIN_W, WIN_H of the game window (or the one given); CLIENT_Y where
# its client area begins.
read_geometry() {
    local info
    info=$(xwininfo -id "${1:-$WINDOW}")
    WIN_X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    WIN_Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    WIN_W=$(awk '/Width:/ {print $NF}' <<<"$info")
    WIN_H=$(awk '/Height:/ {print $NF}' <<<"$info")
    CLIENT_Y=$((WIN_Y + WIN_H - 215))
}

screenshot() {
    import -window root "$WORK/shot.png"
}

# The colour at a point of the client area in the last screenshot, as "r,g,b".
pixel() {
    convert "$WORK/shot.png" -format "%[fx:int(255*p{$((WIN_X + $1)),$((CLIENT_Y + $2))}.r)],%[fx:int(255*p{$((WIN_X + $1)),$((CLIENT_Y + $2))}.g)],%[fx:int(255*p{$((WIN_X + $1)),$((CLIENT_Y + $2))}.b)]" info:
}

expect_pixel() { # x y r,g,b label
    local got
    got=$(pixel "$1" "$2")
    [[ "$got" == "$3" ]] || fail "$4: expected $3 at ($1, $2), got $got"
}

# Clicks (button 1 unless given) at a point of the client area.
click_at() {
    xdotool mousemove --sync $((WIN_X + $1)) $((CLIENT_Y + $2)) click "${3:-1}"
}

# The centre of cell k, in client coordinates.
cell_x() { echo $((8 + 50 * (($1 - 1) % 4) + 25)); }
cell_y() { echo $((8 + 50 * (($1 - 1) / 4) + 25)); }

# The cell whose upper middle shows the blank's dark blue, in a new screenshot.
blank_cell() {
    screenshot
    local format= k x y r g b
    for k in $(seq 16); do
        x=$((WIN_X + $(cell_x "$k"))) y=$((CLIENT_Y + $(cell_y "$k") - 20))
        format+="%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]\n"
    done
    k=0
    while IFS=, read -r r g b; do
        k=$((k + 1))
        (( r <= 11 && b >= 138 && b <= 161 )) && { echo "$k"; return; }
    done < <(convert "$WORK/shot.png" -format "$format" info:)
}

# The caption as the X server holds it, in WM_NAME and _NET_WM_NAME.
# Both read in one request, so they come from the same moment: "WM_NAME|_NET_WM_NAME".
caption_pair() {
    xprop -id "$WINDOW" WM_NAME _NET_WM_NAME |
        sed -n 's/^\(_NET_WM_NAME\|WM_NAME\)([A-Z_0-9]*) = "\(.*\)"$/\2/p' | paste -sd'|'
}

# Whether a window stands centred on the screen, with the frame a window manager put
# around it (none without a manager).
frame_centred() { # window [screen width] [screen height]
    local left=0 right=0 top=0 bottom=0 extents WIN_X WIN_Y WIN_W WIN_H CLIENT_Y
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
    if [[ -n "$extents" ]]; then
        IFS=', ' read -r left right top bottom <<<"$extents"
    elif [[ -n "${WM_PID:-}" ]]; then
        return 1 # not framed yet
    fi
    read_geometry "$1"
    local frame_x=$((WIN_X - left)) frame_y=$((WIN_Y - top))
    local frame_w=$((WIN_W + left + right)) frame_h=$((WIN_H + top + bottom))
    (( frame_x == (${2:-1024} - frame_w) / 2 && frame_y == (${3:-768} - frame_h) / 2 ))
}

# Starts openbox and waits until it manages windows; sets WM_PID. Openbox announces
# itself before it is ready, and a window mapped in between may never be managed; the
# stacking list is the last thing its start-up sets.
start_wm() {
    spawn wm openbox
    WM_PID=$SPAWNED_PID
    eventually 'xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -q "window id"' ||
        fail "the window manager did not start on $DISPLAY: $(cat "$WORK/wm.log")"
}

# BOARD: the cells as the screen shows them; PRESSES: a way to solve them. Needs
# BOARDTOOL and ART, the board tool and the folder of the built-in art.
read_board() {
    screenshot
    local out
    out=$("$BOARDTOOL" "$WORK/shot.png" $((WIN_X + 8)) $((CLIENT_Y + 8)) "$ART")
    BOARD=$(sed -n 1p <<<"$out")
    PRESSES=$(sed -n 2p <<<"$out")
}
board_is() { read_board; [[ "$BOARD" == "$1" ]]; }
SOLVED="1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0"

# Whether a window is mapped and can be seen, and whether it is the manager's topmost.
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
on_top() {
    local stacking
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //')
    (( ${stacking##*, } == $1 ))
}

visible_windows() { xdotool search --onlyvisible --classname kvadrix 2>/dev/null | wc -l; }

pass() {
    echo "$1: 1 passed, 0 failed"
}

# Windows of the game other than its main window: menus, dialogs, message boxes.
other_windows() {
    xdotool search --all --onlyvisible --pid "$GAME_PID" --classname kvadrix 2>/dev/null | grep -vx "$WINDOW" || true
}

# Keys go to the main window, as they would with a window manager's focus.
keys() {
    xdotool windowfocus --sync "${FOCUS:-$WINDOW}" 2>/dev/null || true
    for key in "$@"; do
        xdotool key "$key"
    done
}

# The About box's caption, which names the version the game gives.
about_title() { echo "Kvadrix - Version $("$GAME" --version | sed 's/^kvadrix //')"; }

# After a key or request that must leave the About box open: Right to the main
# window, refused while the box is up, then Enter to the box, then Down to the main
# window, which slides the key above the blank once the box has closed. Had the box
# closed too soon, Right would have slid a key first, and the blank would never stand
# in cell 12.
closes_only_by_enter() { # box, what was tried first
    keys Right
    FOCUS=$1 keys Return
    keys Down
    eventually '[[ "$(blank_cell)" == 12 ]]' || fail "$2 closed the About box, or Enter did not: the blank is in cell $(blank_cell)"
    [[ -z "$(xdotool search --onlyvisible --name "$(about_title)")" ]] || fail "Enter did not close the About box"
}

wait_for_window_named() { # name -> sets FOUND
    FOUND=$(timeout 60 xdotool search --sync --onlyvisible --name "$1") || fail "no window named $1"
    FOUND=${FOUND%%$'\n'*}
}

board_crop() { # file
    convert "$WORK/shot.png" -crop "200x200+$((WIN_X + 8))+$((CLIENT_Y + 8))" +repage "$1"
}

same_image() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == "0" ]]; }

# Waits for a check to hold, trying it again and again: the game may be slow to
# repaint or the window manager slow to act on a busy machine. The bound, twenty
# seconds unless given, is only the time after which the state counts as never
# reached.
eventually() { # check [seconds]
    for _ in $(seq $((${2:-20} * 10))); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}
