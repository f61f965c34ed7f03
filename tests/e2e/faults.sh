#!/usr/bin/env bash
# Faults from outside: the sound server dying mid-game, no sound device, no Puzzles
# folder, an unwritable lock folder, and termination signals.
source "$(dirname "$0")/lib.sh"
start_x

end_game() { # signal: the game must end by itself, cleanly
    kill "-$1" "$GAME_PID"
    game_ends_cleanly || fail "the game did not end cleanly on SIG$1"
}

move_once() { # clicks the tile above or left of the blank and checks that it moved
    local blank target
    blank=$(blank_cell)
    [[ -n "$blank" ]] || fail "no blank cell on the board"
    if (( blank > 4 )); then target=$((blank - 4)); else target=$((blank + 4)); fi
    click_at "$(cell_x "$target")" "$(cell_y "$target")"
    eventually '[[ "$(blank_cell)" == "$target" ]]' || fail "a click on cell $target did not move its tile ($1)"
}

# The sound server goes away while the game runs: the game plays on, silently.
start_pulse faults
SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=$PULSE_ADDRESS start_game
move_once "with sound"
eventually 'PULSE_SERVER=$PULSE_ADDRESS pactl list sink-inputs >"$WORK/inputs" && grep -q Sink "$WORK/inputs"' ||
    fail "the game has no stream on the sound server"
# A desktop's mixer names the stream after the game and governs it as event sounds.
for property in 'application.name = "Kvadrix"' 'media.name = "Kvadrix sound effects"' 'media.role = "event"' \
    'application.icon_name = "org.example.Kvadrix"'; do
    grep -qF "$property" "$WORK/inputs" || fail "the stream lacks $property: $(grep -E 'application|media' "$WORK/inputs")"
done
kill -9 "$PULSE_PID"
wait "$PULSE_PID" 2>/dev/null || true
for _ in 1 2 3; do move_once "after the sound server died"; done
end_game TERM

# ALSA without any card: silence and nothing on the terminal.
SDL_AUDIODRIVER=alsa start_game
move_once "without a sound card"
end_game INT
! grep -qi -E 'alsa|sdl' "$WORK/game.log" || fail "library chatter on the terminal: $(cat "$WORK/game.log")"

# No Puzzles folder beside the program: it starts where it was started.
mkdir -p "$WORK/lone" "$WORK/elsewhere"
cp "$GAME" "$WORK/lone/kvadrix"
GAME="$WORK/lone/kvadrix"
cd "$WORK/elsewhere"
start_game
[[ "$(readlink "/proc/$GAME_PID/cwd")" == "$WORK/elsewhere" ]] || fail "the working directory moved without a Puzzles folder"
move_once "without a Puzzles folder"
end_game TERM

# A signal ends the game even while a modal dialog is open.
start_game
keys alt+h a
wait_for_window_named "$(about_title)"
end_game TERM

# A lock folder that cannot be written: the game still starts.
XDG_RUNTIME_DIR=/proc start_game
move_once "without a lock file"
end_game HUP
pass e2e_faults
