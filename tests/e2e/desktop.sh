#!/usr/bin/env bash
# Under a real window manager: the window and the About box are centred with their
# frames, the About box cannot be lost behind or apart from the window, Alt+F4 on it
# leaves it open, and Alt+F4 on the main window ends the game cleanly.
source "$(dirname "$0")/lib.sh"
start_x
start_wm
start_game
eventually "frame_centred $WINDOW" || fail "the framed window is not centred: $(xwininfo -id "$WINDOW" | grep Absolute | tr '\n' ' ')"
read_geometry

keys alt+h a
wait_for_window_named "$(about_title)"
about=$FOUND
eventually "frame_centred $about" || fail "the About box is not centred: $(xwininfo -id "$about" | grep Absolute | tr '\n' ' ')"

# Minimised on its own, the box comes back when the main window is activated...
xdotool windowminimize "$about"
eventually '! viewable "$about"' || fail "the About box did not minimise"
xdotool windowactivate "$WINDOW" 2>/dev/null || true
eventually 'viewable "$about" && on_top "$about"' || fail "activating the main window did not bring the About box back"
# ...and the pair minimised together comes back together, the box in front.
xdotool windowminimize "$WINDOW"
eventually '! viewable "$WINDOW"' || fail "the main window did not minimise"
xdotool windowactivate "$WINDOW" 2>/dev/null || true
eventually 'viewable "$WINDOW" && viewable "$about" && on_top "$about"' ||
    fail "restoring the main window left the About box behind"

# Alt+F4 is the manager's: it asks the box to close, and the box stays. The manager
# takes its requests in order, so once it has added a desktop asked for after Alt+F4,
# it has passed the close request on; the game then has it before any later key.
FOCUS=$about keys alt+F4
desktops=$(xdotool get_num_desktops)
xdotool set_num_desktops $((desktops + 1))
eventually '[[ "$(xdotool get_num_desktops)" == $((desktops + 1)) ]]' || fail "the window manager did not add a desktop"
closes_only_by_enter "$about" "Alt+F4"

keys alt+F4
game_ends_cleanly || fail "the close request did not end the game cleanly"
pass e2e_desktop
