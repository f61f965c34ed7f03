#!/usr/bin/env bash
# Keys under the Orca screen reader, with Orca kept busy: each arrow moves its tile at
# once and Alt+P opens its menu at once, as without Orca; Orca hears every key (it
# echoes Escape, it sees each arrow), its review keys on the keypad are its own and
# never move a tile, and it still speaks what they review; the game never gives up
# waiting on the accessibility bus (Qt's "keyEventError"). Prints the milliseconds
# from each press to the changed pixels, both ways (figures, not a bound: the test
# fails on a key that never shows).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca-lib.sh"
KEYTOPIXELS=${2:?usage: $0 KVADRIX KEYTOPIXELS}
start_orca_desktop
ROUNDS=20
MENU_ROUNDS=8

board_times() { "$KEYTOPIXELS" "$WINDOW" 8 $((CLIENT_Y - WIN_Y + 8)) 200 200 "$@"; }

# The pair of arrows that moves a tile out of the blank and back: Left and Right,
# unless the blank is at the right-hand edge, where Left moves nothing. The probe's
# move, if any, is undone. A keypad arrow that would move a tile too goes with it.
arrow_pair() {
    if [[ "$(board_times Left)" == none ]]; then
        PAIR=(Right Left)
    else
        board_times Right >/dev/null
        PAIR=(Left Right)
    fi
    if [[ "$(board_times Up)" == none ]]; then
        REVIEW=KP_Down
    else
        board_times Down >/dev/null
        REVIEW=KP_Up
    fi
}

median_longest() { sort -n | awk '{a[NR]=$1} END {print "median " a[int((NR+1)/2)] ", longest " a[NR]}'; }

# Times ROUNDS pairs of arrows, each after an untimed key if one is given.
time_arrows() { # label [untimed key]
    xdotool windowfocus --sync "$WINDOW"
    arrow_pair
    local arrows=() i times untimed=${2:+"~$REVIEW"}
    for ((i = 0; i < ROUNDS; i++)); do arrows+=($untimed "${PAIR[0]}" $untimed "${PAIR[1]}"); done
    screenshot
    board_crop "$WORK/before.png"
    times=$(board_times "${arrows[@]}")
    ! grep -qx none <<<"$times" || fail "$1: an arrow never showed: $(paste -sd' ' <<<"$times")"
    echo "$1: arrow key to pixels, ms: $(median_longest <<<"$times")"
    # The board ends as it began, each arrow of a pair undoing the other; a review
    # key that reached the game would have moved a tile that no arrow moves back.
    eventually 'screenshot; board_crop "$WORK/after.png"; same_image "$WORK/before.png" "$WORK/after.png"' 5 ||
        fail "$1: the board moved other than by the arrows${2:+ (a review key $REVIEW reached the game)}"
}

# Times Alt+P to the Puzzle menu's pixels on the screen, each after an untimed key if
# one is given; Escape closes the menu between the rounds.
time_menu() { # label [untimed key]
    local i times= ROOT
    ROOT=$(xwininfo -root | awk '/Window id/ {print $4}')
    xdotool windowfocus --sync "$WINDOW"
    screenshot
    convert "$WORK/shot.png" -crop "60x30+$((WIN_X + 10))+$((CLIENT_Y + 10))" +repage "$WORK/closed.png"
    for ((i = 0; i < MENU_ROUNDS; i++)); do
        times+="$("$KEYTOPIXELS" "$ROOT" \
            $((WIN_X + 10)) $((CLIENT_Y + 10)) 60 30 ${2:+"~$2"} Alt_L+p)"$'\n'
        [[ -n "$(other_windows)" ]] || fail "$1: Alt+P opened no menu"
        press Escape
        eventually 'screenshot; convert "$WORK/shot.png" -crop "60x30+$((WIN_X + 10))+$((CLIENT_Y + 10))" +repage "$WORK/now.png"; same_image "$WORK/closed.png" "$WORK/now.png"' ||
            fail "$1: Escape did not close the menu"
    done
    times=$(grep . <<<"$times")
    ! grep -qx none <<<"$times" || fail "$1: a menu never showed: $(paste -sd' ' <<<"$times")"
    echo "$1: Alt+P to the menu's pixels, ms: $(median_longest <<<"$times")"
}

# Key presses Orca processed, by the name it knows them by.
orca_saw() { grep -c "PROCESS .*PRESSED.*: '$1' " "$ORCA_LOG" || true; }
# Presses of a key Orca took for its own command and spoke for.
orca_spoke_for() {
    tr -d '\r' <"$ORCA_LOG" | awk -v key="'$1'" '
        /vvvvv CONSUME .*PRESSED/ { inside = index($0, key) > 0; said = 0 }
        inside && !said && /SPEECH OUTPUT/ { said = 1; n++ }
        /\^\^\^\^\^ CONSUME/ { inside = 0 }
        END { print n + 0 }'
}

start_game
time_arrows "without a screen reader"
time_menu "without a screen reader"
stop "$GAME_PID"
start_orca
start_game
expect_spoken '^Board' "the board at start-up"

# Flat review's "current line" before every arrow, which keeps Orca busy; it moves
# nothing and Orca reads the line each time.
time_arrows "with Orca reviewing between the arrows" review
eventually '(($(orca_spoke_for "$REVIEW") >= 2 * ROUNDS))' ||
    fail "Orca reviewed for $(orca_spoke_for "$REVIEW") of $((2 * ROUNDS)) presses of $REVIEW"
# Orca sees the game's own keys too, though they never wait for it.
for arrow in Left Right; do
    seen=$(orca_saw "$arrow")
    ((seen >= ROUNDS)) || fail "Orca saw $seen of at least $ROUNDS presses of $arrow"
done

# The menu under the same load; Orca's key echo says the Escape that closes it.
time_menu "with Orca reviewing before each Alt+P" "$REVIEW"
mark_speech
press alt+p
expect_spoken '^Puzzle\.?$' "the Puzzle menu as it opens"
press Escape
expect_spoken '^escape$' "the echo of Escape"
# Back on the board: Orca 43 names the board, Orca 48 the cell in focus on it (the
# one the last tile moved into), with its row.
expect_spoken '^(Board|Tile [0-9]+\.|Blank\.)$' "the board after the menu"

# Where am I on the keypad, pressed right after moves Orca is still speaking.
screenshot
board_crop "$WORK/before.png"
mark_speech
xdotool windowfocus --sync "$WINDOW"
board_times "${PAIR[0]}" ~KP_Enter "${PAIR[1]}" ~KP_Enter >/dev/null
# Orca 43 begins with the role, Orca 48 names the cell and ends with its place.
expect_spoken '^(table cell|Board|table|column [1-4] of 4 row [1-4] of 4$)' "where am I right after a move"
eventually 'screenshot; board_crop "$WORK/after.png"; same_image "$WORK/before.png" "$WORK/after.png"' 5 ||
    fail "where am I on the keypad moved a tile"

errors=$(grep -c keyEventError "$WORK/game.log" || true)
((errors == 0)) || fail "$errors keys timed out on their way past Orca: $(grep -m3 keyEventError "$WORK/game.log")"
pass e2e_orcakeys
