# Shared helpers for the end-to-end tests: a private X server, the real game on it,
# real input through xdotool and pixels read back from screenshots. KEEP_WORK=1 keeps
# the scratch folder (screenshots, the game's output) for a look after a failure.
set -euo pipefail

GAME=${1:?usage: $0 PATH_TO_KVADRIX}
WORK=$(mktemp -d)
XVFB_PID=
GAME_PID=
trap cleanup EXIT

cleanup() {
    [[ -n "$GAME_PID" ]] && kill "$GAME_PID" 2>/dev/null || true
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null || true
    [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$WORK"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# An X server on a display number of its own, chosen by the server itself. It never
# resets: a server resets whenever its last client leaves, and a client connecting in
# that moment (a window manager, xdotool, the game) is turned away.
start_x() {
    exec 3>"$WORK/display"
    Xvfb -displayfd 3 -noreset -screen 0 "${SCREEN:-1024x768x24}" -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    # The server writes its display number once it takes connections. Sixty seconds
    # is only the bound after which it counts as never started.
    for _ in $(seq 1200); do
        [[ -s "$WORK/display" ]] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    exec 3>&-
    [[ -s "$WORK/display" ]] || fail "the X server did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(head -n1 "$WORK/display")"
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK" SDL_AUDIODRIVER=dummy
    mkdir -p "$WORK/home"
    export HOME="$WORK/home"
}

# Starts the game and waits for its window; sets GAME_PID and WINDOW. The window is
# found by its instance name, which is the name the game was started by.
start_game() {
    "$GAME" >"$WORK/game.log" 2>&1 &
    GAME_PID=$!
    # Sixty seconds is only the bound after which the window counts as never shown.
    # Not piped into head: xdotool can list two windows, and a pipe closed after the
    # first would end it by SIGPIPE, a failure under pipefail.
    WINDOW=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$GAME_PID" --classname "$(basename "$GAME")") ||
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
    sleep 0.3
}

# The centre of cell k, in client coordinates.
cell_x() { echo $((8 + 50 * (($1 - 1) % 4) + 25)); }
cell_y() { echo $((8 + 50 * (($1 - 1) / 4) + 25)); }

# The caption as the X server holds it, in WM_NAME and _NET_WM_NAME.
# Both read in one request, so they come from the same moment: "WM_NAME|_NET_WM_NAME".
caption_pair() {
    xprop -id "$WINDOW" WM_NAME _NET_WM_NAME |
        sed -n 's/^\(_NET_WM_NAME\|WM_NAME\)([A-Z_0-9]*) = "\(.*\)"$/\2/p' | paste -sd'|'
}

# Whether a window stands centred on the screen, with the frame a window manager put
# around it (none without a manager).
frame_centred() { # window [screen width] [screen height]
    local left=0 right=0 top=0 bottom=0 extents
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
    openbox >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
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
        sleep 0.25
    done
}

# The About box's caption, which names the version the game gives.
about_title() { echo "Kvadrix - Version $("$GAME" --version | sed 's/^kvadrix //')"; }

wait_for_window_named() { # name -> sets FOUND
    FOUND=$(timeout 60 xdotool search --sync --onlyvisible --name "$1") || fail "no window named $1"
    FOUND=${FOUND%%$'\n'*}
}

board_crop() { # file
    convert "$WORK/shot.png" -crop "200x200+$((WIN_X + 8))+$((CLIENT_Y + 8))" +repage "$1"
}

same_image() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == "0" ]]; }

# Waits for a check to hold, trying it again and again: the game may be slow to
# repaint or the window manager slow to act on a busy machine. Twenty seconds is
# only the bound after which the state counts as never reached.
eventually() {
    for _ in $(seq 200); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}
