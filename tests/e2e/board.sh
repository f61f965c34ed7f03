#!/usr/bin/env bash
# The real window on a real X server: its size, its art, a move and a second start.
source "$(dirname "$0")/lib.sh"
start_x
start_game

[[ "$WIN_W" -eq 217 ]] || fail "client width is $WIN_W, not 217"
[[ "$WIN_H" -gt 215 && "$WIN_H" -lt 260 ]] || fail "window height $WIN_H leaves no 215-pixel client area under a menu bar"
[[ "$(readlink "/proc/$GAME_PID/cwd")" == "$(dirname "$GAME")/Puzzles" ]] || fail "working directory is not the Puzzles folder"

screenshot
# Every layout has the blank in cell 16 and tiles elsewhere.
expect_pixel 8 33 "6,6,166" "rim of the key in cell 1"
expect_pixel 58 133 "6,6,166" "rim of the key in cell 6"
blank=$(pixel 183 183)
IFS=, read -r r g b <<<"$blank"
(( r <= 11 && g <= 22 && b >= 138 && b <= 161 )) || fail "blank cell shows $blank"
IFS=, read -r r g b <<<"$(pixel 2 2)"
(( r == 0 && g == 0 && b >= 200 )) || fail "background near the bright centre is $r,$g,$b"
IFS=, read -r r g b <<<"$(pixel 214 212)"
(( r == 0 && g == 0 && b >= 55 && b <= 120 )) || fail "background in the dark corner is $r,$g,$b"

# A real click on cell 15 slides its tile into the blank cell 16.
click_at "$(cell_x 15)" "$(cell_y 15)"
eventually 'screenshot; [[ "$(pixel 158 183)" == "6,6,166" ]]' || fail "no tile moved into cell 16"
IFS=, read -r r g b <<<"$(pixel 133 183)"
(( r <= 11 && b >= 138 && b <= 161 )) || fail "cell 15 should show the blank now, shows $r,$g,$b"

# A second start ends at once and leaves no second window.
timeout 30 "$GAME" >/dev/null 2>&1 || fail "the second start did not end cleanly"
[[ "$(visible_windows)" -eq 1 ]] || fail "a second window appeared"
kill -0 "$GAME_PID" || fail "the first instance ended"
pass e2e_board
