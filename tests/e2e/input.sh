#!/usr/bin/env bash
# Real presses faster than moves: a game solved by presses sent in one burst, the
# solving press followed at once by another that must find the board locked, and
# floods of thousands of presses, sent while the game runs and while it is stopped.
source "$(dirname "$0")/lib.sh"
BOARDTOOL=${2:?usage: $0 KVADRIX BOARDTOOL PRESSER ART_FOLDER}
PRESSER=${3:?usage: $0 KVADRIX BOARDTOOL PRESSER ART_FOLDER}
ART=${4:?usage: $0 KVADRIX BOARDTOOL PRESSER ART_FOLDER}
start_x
start_game

# Presses on the cells given, in turn, sent back to back (COUNT in all, the cells
# taken again from the first when there are more presses than cells).
press_cells() { # count cell...
    local count=$1 points=()
    shift
    for k in "$@"; do
        points+=($((WIN_X + $(cell_x "$k"))) $((CLIENT_Y + $(cell_y "$k"))))
    done
    "$PRESSER" "$count" "${points[@]}"
}
press_burst() { press_cells $# "$@"; }

eventually 'read_board; [[ -n "$PRESSES" ]]' || fail "cannot read a solvable board: $BOARD"
read -ra presses <<<"$PRESSES"
last=${presses[-1]}
unset 'presses[-1]'
press_burst "${presses[@]}"
# The blank stands in the last cell pressed; the tile still out of place is in cell 16.
eventually '[[ "$(tr " " "\n" <<<"$BOARD" | grep -c .)" -eq 16 ]] && read_board && [[ "$PRESSES" == "$last" ]]' ||
    fail "the burst of ${#presses[@]} presses did not leave the board one press from solved: $BOARD"

# The solving press and, 0.3 ms later, a press on the cell the blank just left.
after=$((last == 16 ? 15 : 16))
(( last == 16 )) && after=$([[ "$(cut -d' ' -f15 <<<"$BOARD")" == 0 ]] && echo 15 || echo 12)
press_burst "$last" "$after"
solved=$SOLVED
eventually '[[ "$(caption_pair)" == "Kvadrix|Kvadrix" ]]' || fail "the solve was not recognised: caption $(caption_pair)"
eventually "board_is '$solved'" || fail "the board is not solved after the solving press: $BOARD"
keys alt+w
eventually '[[ -n "$(other_windows)" ]]' || fail "New game is not available after the solve"
keys n
eventually '! board_is "$solved"' || fail "Normal did not deal a new game"
read_board
dealt=$BOARD

# Floods: presses on cells 12 and 16 in turn slide one tile out of the blank's way
# and back; every press is taken in turn, so after an even number the board stands as
# it was dealt.
press_cells 4000 12 16
eventually "board_is '$dealt'" || fail "after 4000 presses the board is $BOARD, not $dealt"
kill -0 "$GAME_PID" || fail "the game died in the flood"

# Presses that pile up while the game is stopped.
kill -STOP "$GAME_PID"
press_cells 2000 12 16
kill -CONT "$GAME_PID"
eventually "board_is '$dealt'" || fail "after 2000 presses queued while stopped the board is $BOARD, not $dealt"
kill -0 "$GAME_PID" || fail "the game died on the presses queued while it was stopped"
pass e2e_input
