#!/usr/bin/env bash
# Arrow keys under the Orca screen reader: each one moves its tile, none is lost or
# held back, with Orca running and without it, each arrow right after a flat review
# command that keeps Orca busy, which itself moves nothing. Prints the milliseconds from each press to the moved
# tile on the screen, both ways (figures, not a bound: the test fails on a key that
# never shows).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca-lib.sh"
KEYTOPIXELS=${2:?usage: $0 KVADRIX KEYTOPIXELS}
start_orca_desktop
ROUNDS=20

# The pair of arrows that moves a tile out of the blank and back: Left and Right,
# unless the blank is at the right-hand edge, where Left moves nothing. The probe's
# move, if any, is undone.
arrow_pair() {
    if [[ "$("$KEYTOPIXELS" "$WINDOW" 8 $((CLIENT_Y - WIN_Y + 8)) 200 200 Left)" == none ]]; then
        PAIR=(Right Left)
    else
        "$KEYTOPIXELS" "$WINDOW" 8 $((CLIENT_Y - WIN_Y + 8)) 200 200 Right >/dev/null
        PAIR=(Left Right)
    fi
}

# Times ROUNDS pairs of arrows, each after an untimed key if one is given.
time_arrows() { # label [untimed key]
    xdotool windowfocus --sync "$WINDOW"
    arrow_pair
    local arrows=() i times
    for ((i = 0; i < ROUNDS; i++)); do arrows+=(${2:+"~$2"} "${PAIR[0]}" ${2:+"~$2"} "${PAIR[1]}"); done
    screenshot
    board_crop "$WORK/before.png"
    times=$("$KEYTOPIXELS" "$WINDOW" 8 $((CLIENT_Y - WIN_Y + 8)) 200 200 "${arrows[@]}")
    ! grep -qx none <<<"$times" || fail "$1: an arrow never showed: $(paste -sd' ' <<<"$times")"
    echo "$1: key to pixels, ms: median $(sort -n <<<"$times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] ", longest " a[NR]}')"
    # The board ends as it began, each arrow of a pair undoing the other.
    eventually 'screenshot; board_crop "$WORK/after.png"; same_image "$WORK/before.png" "$WORK/after.png"' 5 ||
        fail "$1: the board moved other than by the arrows"
}

start_game
time_arrows "without a screen reader"
stop "$GAME_PID"
start_orca
start_game
expect_spoken '^Board' "the board at start-up"
# Flat review's "current line" on the keypad, which Orca takes for itself; whether
# Orca answered each in time or not, it moves nothing.
time_arrows "with Orca reviewing between the arrows" KP_Up
# Orca's own keys still wait for its reply, and time out while it works.
echo "keys that timed out on their way past Orca: $(grep -c keyEventError "$WORK/game.log" || true)"
pass e2e_orcakeys
