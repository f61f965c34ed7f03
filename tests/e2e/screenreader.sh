#!/usr/bin/env bash
# The board through a screen reader's eyes, over a real AT-SPI bus: a 4 x 4 table of
# named cells, a whole game played by their Press actions, the solve heard; the About
# box and the Open dialog opened by their entries' actions, each answered at once and
# modal, the About box with its logo, address and credit line named; the places on
# the screen of everything the game shows right at scale factors 1, 1.5 and 2.
source "$(dirname "$0")/lib.sh"
BOARDTOOL=${2:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
ART=${3:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
# A message box's width follows the screen's width in Qt's pixels, up to a bound that a
# screen this large passes at every scale, so that each box is laid out alike at each.
SCREEN=3200x2400x24 start_x
start_session_bus
spawn atspi /usr/libexec/at-spi-bus-launcher --launch-immediately
eventually 'dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q true' ||
    fail "the accessibility bus did not start: $(cat "$WORK/atspi.log")"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_game
/usr/bin/python3 "$(dirname "$0")/screenreader.py" activate Help About || exit 1
wait_for_window_named "$(about_title)"
/usr/bin/python3 "$(dirname "$0")/screenreader.py" about || exit 1
FOCUS=$FOUND keys Return
eventually '[[ -z "$(xdotool search --onlyvisible --name "$(about_title)")" ]]' || fail "the About box did not close"
/usr/bin/python3 "$(dirname "$0")/screenreader.py" activate Puzzle Open || exit 1
eventually '[[ -n "$(other_windows)" ]]' || fail "the Open dialog did not show"
FOCUS=$(other_windows | head -n1) keys Escape
eventually '[[ -z "$(other_windows)" ]]' || fail "the Open dialog did not close"
eventually 'read_board; [[ -n "$PRESSES" ]]' || fail "cannot read a solvable board: $BOARD"
/usr/bin/python3 "$(dirname "$0")/screenreader.py" board "$BOARD" "$PRESSES" || exit 1

# X geometry of every window the game shows, as x,y,w,h.
game_windows() {
    local id info
    for id in $(xdotool search --all --onlyvisible --pid "$GAME_PID" 2>/dev/null); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue # gone meanwhile
        awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF}
             /Height:/ {h = $NF} END {print x "," y "," w "," h}' <<<"$info"
    done
}
places() { # scale label
    # shellcheck disable=SC2046
    /usr/bin/python3 "$(dirname "$0")/screenreader.py" places "$1" "$2" "$WORK" $(game_windows) || exit 1
}
# The Open dialog's window: the largest of the game's other windows that is shown (its
# name is empty, and a short-lived one may come and go beside it).
open_dialog() {
    local id info size largest=0
    for id in $(other_windows); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q IsViewable <<<"$info" || continue
        size=$(awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w * h}' <<<"$info")
        if ((size > largest)); then
            largest=$size
            echo "$id"
        fi
    done | tail -n1
}
only_main_window() { eventually '[[ -z "$(other_windows)" ]]' || fail "$1 did not close"; }

# Everything the game shows in the screen's own pixels, at every scale: the window, its
# menu bar and board, a dropped-down menu, the About box, the Open dialog (on a folder
# of two pictures) and the size warning. The Open dialog starts in the folder the game
# was started in.
mkdir -p "$WORK/pictures"
convert -size 200x200 xc:'rgb(200,40,40)' "$WORK/pictures/red.png"
convert -size 120x80 xc:'rgb(40,200,40)' "$WORK/pictures/small.png"
cd "$WORK/pictures"
for scale in 1 1.5 2; do
    kill "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null || true
    QT_SCALE_FACTOR=$scale start_game
    client_top=$(awk -v y="$WIN_Y" -v h="$WIN_H" -v s="$scale" 'BEGIN {print int(y + h - 215 * s + 0.5)}')
    /usr/bin/python3 "$(dirname "$0")/screenreader.py" extents "$scale" "$WIN_X" "$client_top" || exit 1
    places "$scale" main
    keys alt+p
    eventually '[[ -n "$(other_windows)" ]]' || fail "the Puzzle menu did not drop down"
    places "$scale" menu
    keys Escape
    only_main_window "the Puzzle menu"
    /usr/bin/python3 "$(dirname "$0")/screenreader.py" activate Help About || exit 1
    wait_for_window_named "$(about_title)"
    places "$scale" about
    FOCUS=$FOUND keys Return
    only_main_window "the About box"
    /usr/bin/python3 "$(dirname "$0")/screenreader.py" activate Puzzle Open || exit 1
    eventually 'dialog=$(open_dialog); [[ -n "$dialog" ]]' || fail "the Open dialog did not show"
    places "$scale" open
    /usr/bin/python3 "$(dirname "$0")/screenreader.py" open "$WORK/pictures/small.png" || exit 1
    wait_for_window_named 'Warning!!!'
    places "$scale" warning
    FOCUS=$FOUND keys Return
    only_main_window "the size warning"
done
pass e2e_screenreader
