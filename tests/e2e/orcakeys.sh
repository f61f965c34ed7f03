#!/usr/bin/env bash
# Arrow keys under the Orca screen reader: each one moves its tile, none is lost or
# held back, with Orca running and without it, each arrow right after a flat review
# command that keeps Orca busy. Prints the milliseconds from each press to the moved
# tile on the screen, both ways (figures, not a bound: the test fails on a key that
# never shows).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca-lib.sh"
KEYTOPIXELS=${2:?usage: $0 KVADRIX KEYTOPIXELS}
start_orca_desktop
ROUNDS=20

# Times ROUNDS pairs of arrows that move one tile out of the blank and back.
time_arrows() { # label [untimed key before each arrow]
    xdotool windowfocus --sync "$WINDOW"
    local arrows=() i first=1
    [[ -n "${2:-}" ]] && first=2
    for ((i = 0; i < ROUNDS; i++)); do arrows+=(${2:+"~$2"} Left ${2:+"~$2"} Right); done
    local times
    times=$("$KEYTOPIXELS" "$WINDOW" 8 $((CLIENT_Y - WIN_Y + 8)) 200 200 "${arrows[@]}")
    # Whichever of the two comes first moves nothing when the blank is at the
    # right-hand edge; then every Right moves a tile and Left moves it back.
    if [[ "$(head -n1 <<<"$times")" == none ]]; then
        times=$("$KEYTOPIXELS" "$WINDOW" 8 $((CLIENT_Y - WIN_Y + 8)) 200 200 Right "${arrows[@]:first}")
    fi
    ! grep -qx none <<<"$times" || fail "$1: an arrow never showed: $(paste -sd' ' <<<"$times")"
    echo "$1: key to pixels, ms: median $(sort -n <<<"$times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] ", longest " a[NR]}')"
}

start_game
time_arrows "without a screen reader"
stop "$GAME_PID"
start_orca
start_game
expect_spoken '^Board' "the board at start-up"
# Flat review's "current line" on the keypad, which Orca takes for itself.
time_arrows "with Orca reviewing between the arrows" KP_Up
# Orca's own keys still wait for its reply, and time out while it works.
echo "keys that timed out on their way past Orca: $(grep -c keyEventError "$WORK/game.log" || true)"
pass e2e_orcakeys
