#!/usr/bin/env bash
# Opening a picture through the real file dialog by typing its path, and the
# warning for a picture of the wrong size; the dialog leaves no file behind.
source "$(dirname "$0")/lib.sh"
start_x
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$WORK/my pictures"
convert -size 200x200 xc:'rgb(200,40,40)' "BMP3:$WORK/my pictures/red square.bmp"
convert -size 120x80 xc:'rgb(40,200,40)' "$WORK/my pictures/small.jpg"
start_game
[[ "$(readlink "/proc/$GAME_PID/cwd")" == "$(dirname "$GAME")/Puzzles" ]] || fail "not started in the Puzzles folder"

open_file() {
    keys alt+p o
    eventually '[[ -n "$(other_windows)" ]]' || fail "the open dialog did not appear"
    local dialog
    dialog=$(other_windows)
    dialog=${dialog%%$'\n'*}
    FOCUS=$dialog keys ctrl+a
    xdotool type --delay 15 "$1"
    FOCUS=$dialog keys Return
}

open_file "$WORK/my pictures/red square.bmp"
eventually 'screenshot; [[ "$(pixel 33 33)" == "200,40,40" ]]' || fail "cell 1 does not show the red picture"
expect_pixel 2 2 "0,0,128" "plain background"
expect_pixel 212 212 "0,0,128" "plain background corner"
board_crop "$WORK/red.png"

open_file "$WORK/my pictures/small.jpg"
wait_for_window_named "Warning!!!"
FOCUS=$FOUND keys Return
eventually '[[ -z "$(other_windows)" ]]' || fail "the warning did not close"
# The board is as it was once the game has taken two arrows after the warning: one
# sliding a piece, one sliding it back.
# With a picture the blank cell shows the background's navy.
blank_at() { screenshot; [[ "$(pixel "$(cell_x "$1")" "$(cell_y "$1")")" == "0,0,128" ]]; }
keys Down
eventually 'blank_at 12' || fail "Down after the warning did not slide a piece"
keys Up
eventually 'blank_at 16' || fail "Up after the warning did not slide the piece back"
board_crop "$WORK/still.png"
same_image "$WORK/red.png" "$WORK/still.png" || fail "a refused picture changed the board"
written=$(find "$HOME" -type f)
[[ -z "$written" ]] || fail "the game wrote $written"
pass e2e_pictures
