#!/usr/bin/env bash
# The board through a screen reader's eyes, over a real AT-SPI bus: a 4 x 4 table of
# named cells, a whole game played by their Press actions, the solve heard; the About
# box and the Open dialog opened by their entries' actions, each answered at once and
# modal, the About box with its logo, address and credit line named; the cells'
# places on the screen right at scale factors 1, 1.5 and 2.
source "$(dirname "$0")/lib.sh"
BOARDTOOL=${2:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
ART=${3:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
start_x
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
# The cells' places on the screen in the screen's own pixels, at every scale.
for scale in 1 1.5 2; do
    kill "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null || true
    QT_SCALE_FACTOR=$scale start_game
    client_top=$(awk -v y="$WIN_Y" -v h="$WIN_H" -v s="$scale" 'BEGIN {print int(y + h - 215 * s + 0.5)}')
    /usr/bin/python3 "$(dirname "$0")/screenreader.py" extents "$scale" "$WIN_X" "$client_top" || exit 1
done
pass e2e_screenreader
