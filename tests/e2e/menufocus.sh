#!/usr/bin/env bash
# After any visit to the menu bar by its keys, the board has the keyboard again: one
# Escape takes the whole picture away, however the player reached the menus before.
source "$(dirname "$0")/lib.sh"
BOARDTOOL=${2:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
ART=${3:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
start_x

# Each opening as a new player tries it, keys separated by spaces.
openings=(
    "alt"              # Alt alone, which puts the bar in its keyboard mode
    "alt+w"            # the greyed New game menu
    "alt+p Escape"     # a menu opened and closed again
    "alt alt"          # the keyboard mode taken and left
    "alt+p Escape Escape"
)
for opening in "${openings[@]}"; do
    start_game
    eventually 'read_board; [[ -n "$BOARD" ]]' || fail "cannot read the board: $BOARD"
    dealt=$BOARD
    # shellcheck disable=SC2086
    keys $opening
    keys alt+h l
    eventually '! board_is "$dealt"' || fail "after '$opening', Help did not cover the board"
    keys Escape
    eventually "board_is '$dealt'" || fail "after '$opening', one Escape did not take the whole picture away"
    stop "$GAME_PID"
done
pass e2e_menufocus
