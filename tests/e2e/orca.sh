#!/usr/bin/env bash
# A blind player's game with the Orca screen reader itself, judged by what Orca says:
# the opening board, every move as the tile that moved, the solve, the board read
# back by flat review and where-am-I, a menu's name as it opens, greyed menus and
# entries heard as unavailable and doing nothing, and the focus back on the board
# after every dialog and menu. Keys are held as a hand
# holds them.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca-lib.sh"
BOARDTOOL=${2:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
ART=${3:?usage: $0 KVADRIX BOARDTOOL ART_FOLDER}
start_orca_desktop
start_orca
mark_speech
start_game
expect_spoken '^Kvadrix frame' "the window"
expect_spoken '^Board' "the board at start-up"

# Where the game is for Orca: the last cell it spoke of, as where-am-I tells it.
where_am_i() { # pattern what
    mark_speech
    press KP_Enter
    expect_spoken "$1" "$2"
}

# The arrow that slides cell $1's tile into the blank at $2.
arrow_for() {
    case $(($2 - $1)) in
        -4) echo Up ;;
        4) echo Down ;;
        -1) echo Left ;;
        1) echo Right ;;
        *) fail "cell $1 is not next to the blank in $2" ;;
    esac
}

eventually 'read_board; [[ -n "$PRESSES" ]]' || fail "cannot read a solvable board: $BOARD"
read -r -a tiles <<<"$BOARD"
blank=16
for ((k = 1; k <= 16; k++)); do
    [[ "${tiles[k - 1]}" == 0 ]] && blank=$k
done
read -r -a presses <<<"$PRESSES"
moves=0
for cell in "${presses[@]}"; do
    tile=${tiles[cell - 1]}
    mark_speech
    press "$(arrow_for "$cell" "$blank")"
    tiles[blank - 1]=$tile
    tiles[cell - 1]=0
    # A move into another row is read with its whole row, as Orca reads GUI tables;
    # the solving move is heard as the solve.
    if ((moves + 1 < ${#presses[@]})); then
        expect_spoken "^Tile $tile\.?$" "move $((moves + 1)), tile $tile into cell $blank"
    fi
    moved_into=$blank
    blank=$cell
    moves=$((moves + 1))
    if ((moves == 10)); then
        # After ten moves the review reads the board as it is, not as it was dealt.
        where_am_i "^column $(((moved_into - 1) % 4 + 1)) of 4 row $(((moved_into - 1) / 4 + 1)) of 4" "where am I after ten moves"
        spoken | grep -qx "Tile $tile\.\?" || fail "where am I did not name tile $tile: $(spoken | paste -sd'|')"
    fi
done
expect_spoken '(^|columns\.? )Solved\.?$' "the solving move"
eventually "board_is '$SOLVED'" || fail "the board is not solved: $BOARD"

# Flat review, a line of the board at a time, from the top: the solved board. Up to
# the row it reads, the solve has been heard once.
press KP_Up
expect_spoken 'Tile 1 Tile 2 Tile 3 Tile 4' "the first row by flat review"
said_once 'Solved\.?$' "the solve"
mark_speech
where_am_i '^table with 4 rows 4 columns\.? Solved' "where am I on the solved board"

# After the solve only New game opens. A greyed menu is reached by its letter and
# along the bar, heard as unavailable, and opens for no key; an open menu is named.
said_no() { # pattern what
    ! spoken | grep -Eq -- "$1" || fail "$2: Orca said: $(spoken | paste -sd'|')"
}
mark_speech
press alt+p
expect_spoken '^Puzzle grayed' "Alt+P on the greyed Puzzle menu"
press Down Return p
press Right
expect_spoken '^New game\.?$' "New game, along the bar from the greyed Puzzle menu"
said_no '^(Open|Close|Exit)' "the greyed Puzzle menu opened"
mark_speech
press Down
expect_spoken '^Normal' "the first entry of New game"
press Right
expect_spoken '^BGSound grayed' "the greyed BGSound menu, along the bar from an open menu"
press Left
expect_spoken '^New game\.?$' "New game, back along the bar"
mark_speech
press Escape
expect_spoken '^Board' "the board after leaving the bar"
# Alt alone highlights the first menu, greyed or not, and the arrows go along the bar.
mark_speech
press alt
expect_spoken '^Puzzle grayed' "Alt alone on the greyed Puzzle menu"
press Right
expect_spoken '^New game\.?$' "New game, along the bar after Alt alone"
mark_speech
press Escape
expect_spoken '^Board' "the board after Alt alone"
board_is "$SOLVED" || fail "the greyed menus did something: $BOARD"

mark_speech
press alt+w n
expect_spoken '^Board' "the board after a new game"
eventually '! board_is "$SOLVED"' || fail "New game dealt no new board"
dealt=$BOARD
# During play New game is greyed: its letter names it, and no key deals a game.
mark_speech
press alt+w
expect_spoken '^New game grayed' "Alt+W during play"
press Down Return n Escape
expect_spoken '^Board' "the board after leaving the greyed New game"
said_no '^(Normal|Super Hard)' "the greyed New game opened"
board_is "$dealt" || fail "the greyed New game dealt a game: $BOARD"
# A menu opened by its letter is named before its entries.
mark_speech
press alt+p
expect_spoken '^Puzzle\.?$' "the Puzzle menu's name as it opens"
press Down
expect_spoken '^Open' "the first entry of Puzzle"
mark_speech
press Down
expect_spoken '^Close grayed' "the greyed Close entry"
press Return Right
expect_spoken '^New game grayed' "the greyed New game, along the bar from an open menu"
mark_speech
press Right
expect_spoken '^BGSound\.?$' "BGSound, along the bar from the greyed New game"
mark_speech
press Escape
expect_spoken '^Board' "the board after leaving the menu"
board_is "$dealt" || fail "the greyed Close did something: $BOARD"

# Every dialog gives the focus back to the board; where-am-I finds it.
back_on_board() { # what
    expect_spoken '^Board' "the board after $1"
    where_am_i '^(Board|table)' "where am I after $1"
}
mark_speech
press alt+h a
expect_spoken '^Kvadrix - Version .* dialog' "the About box"
# Orca may still be working through what the menu's closing sent before the box
# came up (Orca 48 takes the box's activation first); its review starts from where
# it ends, on the box's button.
expect_spoken 'OK (push )?button' "the About box's button"
# Flat review reads the About box line by line, the credit line among them.
press KP_Home KP_Home KP_Home
expect_spoken '\(C\) 2026 THE KVADRIX DEVELOPERS' "the credit line by flat review"
mark_speech
press Return
back_on_board "the About box"

mark_speech
press alt+h l
expect_spoken '^Whole picture' "the Help overlay"
mark_speech
press Escape
back_on_board "the Help overlay"

convert -size 200x200 xc:'rgb(200,40,40)' "BMP3:$WORK/red.bmp"
convert -size 120x80 xc:'rgb(40,200,40)' "$WORK/small.jpg"
open_typed() { # path
    mark_speech
    press alt+p o
    expect_spoken '^File name' "the Open dialog"
    xdotool type --delay 60 "$1"
    mark_speech
    press Return
}
open_typed "$WORK/red.bmp"
back_on_board "opening a picture by its typed path"
eventually 'screenshot; [[ "$(pixel 33 33)" == "200,40,40" ]]' || fail "the typed picture did not open"
open_typed "$WORK/small.jpg"
expect_spoken '^alert Warning!!!' "the size warning"
mark_speech
press Return
back_on_board "the size warning"
mark_speech
press alt+p c
back_on_board "Close"
kill -0 "$GAME_PID" || fail "the game ended: $(cat "$WORK/game.log")"
pass e2e_orca
