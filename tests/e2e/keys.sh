#!/usr/bin/env bash
# A whole game played with the keyboard alone: the Help overlay left with Escape,
# every move an arrow key, and the locked board deaf to arrows.
source "$(dirname "$0")/lib.sh"
BOARDTOOL=${2:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
ART=${3:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
start_x
start_game
eventually 'read_board; [[ -n "$PRESSES" ]]' || fail "cannot read a solvable board: $BOARD"
dealt=$BOARD

# The overlay comes with the menu and goes with Escape; no tile moves.
keys alt+h l
eventually '! board_is "$dealt"' || fail "Help did not cover the board"
keys Escape
eventually "board_is '$dealt'" || fail "Escape did not take the overlay away, or moved a tile: $BOARD"

# Each press of the solution as the arrow that slides that tile into the blank.
arrows=()
blank=16
for cell in $PRESSES; do
    case $((blank - cell)) in
        -4) arrows+=(Up) ;;
        4) arrows+=(Down) ;;
        -1) arrows+=(Left) ;;
        1) arrows+=(Right) ;;
        *) fail "cell $cell is not next to the blank in $blank" ;;
    esac
    blank=$cell
done
xdotool windowfocus --sync "$WINDOW"
xdotool key --delay 5 "${arrows[@]}"
eventually '[[ "$(caption_pair)" == "Kvadrix|Kvadrix" ]]' || fail "${#arrows[@]} arrows did not solve the game"
eventually "board_is '$SOLVED'" || fail "the board is not solved: $BOARD"

# Locked: arrows move nothing. The New game menu opening after them shows that the
# game has taken them, as it takes its input in order.
xdotool key --delay 5 Right Down Left Up
keys alt+w
eventually '[[ -n "$(other_windows)" ]]' || fail "the New game menu did not open"
keys Escape
eventually '[[ -z "$(other_windows)" ]]' || fail "the New game menu did not close"
board_is "$SOLVED" || fail "the locked board took an arrow: $BOARD"
pass e2e_keys
