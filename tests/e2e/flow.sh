#!/usr/bin/env bash
# Menus through real keys and clicks, the Help overlay, the caption as the X server
# holds it, and Exit.
source "$(dirname "$0")/lib.sh"
start_x
start_game

# The caption: empty at first in both properties, then the marquee's frames in order.
captions=()
for _ in $(seq 70); do
    pair=$(caption_pair)
    # The two are read one after the other; a frame may change between the reads.
    [[ "${pair%%|*}" == "${pair#*|}" ]] || pair=$(caption_pair)
    now=${pair#*|}
    [[ "${pair%%|*}" == "$now" ]] || fail "WM_NAME and _NET_WM_NAME differ: $pair"
    [[ ${#captions[@]} -gt 0 && "${captions[-1]}" == "$now" ]] || captions+=("$now")
    sleep 0.1
done
order=("" "      K" "     Kv" "    Kva" "   Kvad" "  Kvadr" " Kvadri" "Kvadrix" "vadrix" "adrix" "drix" "rix" "ix" "x")
joined=$(printf '[%s]' "${captions[@]}")
expected=$(printf '[%s]' "${order[@]}")
[[ "$expected$expected$expected" == *"$joined"* ]] || fail "caption frames out of order: $joined"
[[ "$joined" == *"[]"* && "$joined" == *"[Kvadrix]"* && "$joined" == *"[      K]"* ]] || fail "frames missing: $joined"

# New game is greyed in the first game: neither Alt+W nor a click opens it.
keys alt+w
[[ -z "$(other_windows)" ]] || fail "Alt+W opened the disabled New game menu"
click_at 80 -8
[[ -z "$(other_windows)" ]] || fail "a click opened the disabled New game menu"

# A greyed entry cannot be chosen by its letter: Close does nothing in the first game.
screenshot
board_crop "$WORK/before-close.png"
keys alt+p c
eventually '[[ -n "$(other_windows)" ]]' || fail "the Puzzle menu closed on the greyed Close"
keys Escape
screenshot
board_crop "$WORK/after-close.png"
same_image "$WORK/before-close.png" "$WORK/after-close.png" || fail "the greyed Close changed the board"

# Help > Help lays the whole picture over the board; a click on it takes it away.
screenshot
board_crop "$WORK/board.png"
keys alt+h l
eventually 'screenshot; board_crop "$WORK/overlay.png"; ! same_image "$WORK/board.png" "$WORK/overlay.png"' ||
    fail "Help did not cover the board"
keys alt+p
[[ -z "$(other_windows)" ]] || fail "the Puzzle menu opened under the overlay"
click_at 100 100 3
eventually 'screenshot; board_crop "$WORK/after.png"; same_image "$WORK/board.png" "$WORK/after.png"' ||
    fail "the board did not come back after a click on the overlay"

# The Puzzle menu opens again; Exit ends the program.
keys alt+p
eventually '[[ -n "$(other_windows)" ]]' || fail "the Puzzle menu did not open"
keys e
# Sixty seconds is only the bound after which the program counts as never ending.
for _ in $(seq 600); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$GAME_PID" 2>/dev/null && fail "Exit did not end the program"
wait "$GAME_PID" || fail "the program did not end cleanly"
GAME_PID=
pass e2e_flow
