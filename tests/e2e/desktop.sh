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
read_geometry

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

FOCUS=$FOUND keys alt+F4
sleep 0.5
[[ -n "$(xdotool search --onlyvisible --name "$(about_title)")" ]] || fail "Alt+F4 closed the About box"
FOCUS=$FOUND keys Return
eventually '[[ -z "$(xdotool search --onlyvisible --name "$(about_title)")" ]]' || fail "OK did not close the About box"

keys alt+F4
eventually '! kill -0 "$GAME_PID" 2>/dev/null' || fail "the close request did not end the game"
wait "$GAME_PID" || fail "the game did not end cleanly after the close request"
GAME_PID=
kill "$WM_PID"
pass e2e_desktop
