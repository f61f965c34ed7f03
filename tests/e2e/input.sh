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
# and back, so after an even number the board stands as it was dealt. One press on
# cell 15 closes each flood: it moves a tile only when the blank is back in cell 16,
# and it is taken last, so the board shows its move once, and only once, the game has
# taken every press of the flood in turn.
read -ra cells <<<"$dealt"
after_flood=("${cells[@]}")
after_flood[14]=0
after_flood[15]=${cells[14]}
after_flood=${after_flood[*]}
flood() { # presses
    "$PRESSER" "$1" $((WIN_X + $(cell_x 12))) $((CLIENT_Y + $(cell_y 12))) $((WIN_X + $(cell_x 16))) $((CLIENT_Y + $(cell_y 16)))
    press_cells 1 15
}
wait_after_flood() {
    for _ in $(seq 5); do eventually "board_is '$after_flood'" && return 0; done
    fail "after $1 the board is $BOARD, not $after_flood"
}
flood 4000
wait_after_flood "4000 presses"
kill -0 "$GAME_PID" || fail "the game died in the flood"

# Presses that pile up while the game is stopped; cell 15 first slides back.
press_cells 1 16
eventually "board_is '$dealt'" || fail "cell 16 did not slide back: $BOARD"
kill -STOP "$GAME_PID"
flood 2000
kill -CONT "$GAME_PID"
wait_after_flood "2000 presses queued while the game was stopped"
kill -0 "$GAME_PID" || fail "the game died on the presses queued while it was stopped"
pass e2e_input
