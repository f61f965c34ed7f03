#!/usr/bin/env bash
# Menus through real keys and clicks, the Help overlay, the caption as the X server
# holds it, and Exit. The game takes its input in order, so a key whose effect shows
# proves that every key and click before it was taken: each check that something
# did not happen waits for such a key first.
source "$(dirname "$0")/lib.sh"
CAPTIONLOG=${2:?usage: $0 KVADRIX CAPTIONLOG}
start_x
spawn captions "$CAPTIONLOG"
eventually '[[ "$(head -n1 "$WORK/captions.log")" == ready ]]' || fail "the caption log did not start: $(cat "$WORK/captions.log")"
start_game

# The caption: empty at first in both properties, then the marquee's frames in order,
# each frame as it was written, however busy the machine.
window=$(printf '%#x' "$WINDOW")
captions() { # property: the captions it held from the mapping of the window on, each once
    awk -v window="$window" -v property="$1" '
        $1 != window { next }
        $2 == "map" { mapped = 1; if (set) print value; shown = value; next }
        $2 == property {
            caption = substr($0, length($1) + length($2) + 3)
            if (!mapped) { value = caption; set = 1 }
            else if (caption != shown) { print caption; shown = caption }
        }' "$WORK/captions.log"
}
order=("" "      K" "     Kv" "    Kva" "   Kvad" "  Kvadr" " Kvadri" "Kvadrix" "vadrix" "adrix" "drix" "rix" "ix" "x")
frames=$((2 * ${#order[@]} + 1))
expected=$(for i in $(seq 0 $((frames - 1))); do printf '[%s]' "${order[i % ${#order[@]}]}"; done)
first_frames() { captions "$1" | head -n "$frames" | while IFS= read -r caption; do printf '[%s]' "$caption"; done; }
for property in WM_NAME _NET_WM_NAME; do
    eventually "[[ \$(captions $property | wc -l) -ge $frames ]]" 60 || fail "$property held only: $(first_frames "$property")"
    [[ "$(first_frames "$property")" == "$expected" ]] || fail "$property frames out of order: $(first_frames "$property")"
done

# Each step below ends with a key or a click that slides a key, and names the cell
# the blank must then stand in. An open menu would take that key, or eat that click
# as it closes; a fault that closed a menu too soon would let the keys before it
# slide keys, and leave the blank in another cell on the way.
blank_reaches() { # cell what
    eventually "[[ \"\$(blank_cell)\" == $1 ]]" || fail "$2: the blank is in cell $(blank_cell), not $1"
}
blank_reaches 16 "the first game"

# New game is greyed in the first game: Alt+W only marks it in the menu bar, and a
# click on the key above the blank slides it.
keys alt+w
click_at "$(cell_x 12)" "$(cell_y 12)"
blank_reaches 12 "Alt+W opened the disabled New game menu"
[[ -z "$(other_windows)" ]] || fail "Alt+W opened the disabled New game menu"
# Nor does a click open it: Right after it slides the key left of the blank.
click_at 80 -8
keys Right
blank_reaches 11 "a click opened the disabled New game menu"
[[ -z "$(other_windows)" ]] || fail "a click opened the disabled New game menu"

# A greyed entry cannot be chosen by its letter: after Close the Puzzle menu is still
# open and takes Up, until Escape closes it; then Down slides a key. Had Close closed
# the menu, Up would have slid the key below the blank first.
screenshot
board_crop "$WORK/before-close.png"
keys alt+p c Up
eventually '[[ -n "$(other_windows)" ]]' || fail "the Puzzle menu did not open"
keys Escape Down
blank_reaches 7 "the greyed Close closed the Puzzle menu"
[[ -z "$(other_windows)" ]] || fail "Escape did not close the Puzzle menu"
# Up slides that key back; the board is then as it was before Close.
keys Up
blank_reaches 11 "the key did not slide back"
screenshot
board_crop "$WORK/after-close.png"
same_image "$WORK/before-close.png" "$WORK/after-close.png" || fail "the greyed Close changed the board"

# Help > Help lays the whole picture over the board, and its menus stay shut: after
# Alt+P, a click on the picture takes it away, which a menu would have eaten.
board_crop "$WORK/board.png"
keys alt+h l
eventually 'screenshot; board_crop "$WORK/overlay.png"; ! same_image "$WORK/board.png" "$WORK/overlay.png"' ||
    fail "Help did not cover the board"
keys alt+p
click_at 100 100 3
eventually 'screenshot; board_crop "$WORK/after.png"; same_image "$WORK/board.png" "$WORK/after.png"' ||
    fail "the board did not come back after a click on the overlay (the Puzzle menu opened under it?)"
[[ -z "$(other_windows)" ]] || fail "the Puzzle menu opened under the overlay"

# The Puzzle menu opens again; Exit ends the program.
keys alt+p
eventually '[[ -n "$(other_windows)" ]]' || fail "the Puzzle menu did not open"
keys e
game_ends_cleanly || fail "Exit did not end the program cleanly"
pass e2e_flow
