#!/usr/bin/env bash
# The About box from the menu: its caption, no close button, closed with Enter.
source "$(dirname "$0")/lib.sh"
start_x
start_game
keys alt+h a
wait_for_window_named "$(about_title)"
about=$FOUND
eventually "frame_centred $about" || fail "the About box is not centred: $(xwininfo -id "$about" | grep Absolute | tr '\n' ' ')"
[[ "$(xprop -id "$about" WM_NAME)" == *"\"$(about_title)\""* ]] || fail "About caption"
# Motif hints: functions only (flag 1), move and resize but no close (bit 32).
hints=$(xprop -id "$about" _MOTIF_WM_HINTS | sed 's/.*= //')
IFS=', ' read -r flags functions _ <<<"$hints"
(( (flags & 1) && !(functions & 32) && !(functions & 1) )) || fail "About offers a close button: $hints"
# Escape leaves the box open, Enter closes it.
FOCUS=$about keys Escape
closes_only_by_enter "$about" Escape
kill -0 "$GAME_PID" || fail "the game ended with the About box"
pass e2e_about
