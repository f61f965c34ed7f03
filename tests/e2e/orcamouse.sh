#!/usr/bin/env bash
# Orca's mouse review at a scale factor of 2, judged by what Orca says: the pointer,
# moved over a cell of the board where the screen shows it, makes Orca name the tile
# in that cell. Orca finds the window and the cell by the places on the screen the
# game gives it, in the screen's own pixels. (Orca 43's mouse review finds no entry of
# a toolkit menu, wherever it lies: it walks past a menu bar's entries that have a
# menu, and its test for an open menu does not take a popup menu; the places of menus
# are checked by the screen reader test.)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca-lib.sh"
# A screen on which the window lies far from the top-left corner, where Qt's own pixels
# and the screen's differ by much.
SCREEN=3200x2400x24 start_orca_desktop
mkdir -p "$XDG_DATA_HOME/orca"
# Mouse review on, and a table cell read alone rather than with its whole row.
cat >"$XDG_DATA_HOME/orca/user-settings.conf" <<'JSON'
{"general": {"enableMouseReview": true, "readFullRowInGUITable": false}, "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {},
                          "enableMouseReview": true, "readFullRowInGUITable": false}}}
JSON
start_orca
mark_speech
QT_SCALE_FACTOR=2 start_game
expect_spoken '^Board' "the board at start-up"
client_top=$((WIN_Y + WIN_H - 2 * 215))

# The cells' names, by their rows and columns; what matters here is where they are.
mapfile -t names < <(/usr/bin/python3 "$(dirname "$0")/screenreader.py" names)
((${#names[@]} == 16)) || fail "the board has ${#names[@]} named cells"
# The first cell Orca names since the mark.
first_cell_spoken() { spoken | grep -Ex '(Tile [0-9]+|Blank)\.?' | head -n1 | tr -d .; }
for k in 1 6 11 16 4 13; do
    mark_speech
    xdotool mousemove $((WIN_X + 2 * (8 + 50 * ((k - 1) % 4) + 25))) $((client_top + 2 * (8 + 50 * ((k - 1) / 4) + 25)))
    eventually '[[ -n "$(first_cell_spoken)" ]]' || fail "the pointer over cell $k: Orca named no cell; it said: $(spoken | paste -sd'|')"
    [[ "$(first_cell_spoken)" == "${names[k - 1]}" ]] ||
        fail "the pointer over cell $k, ${names[k - 1]}: Orca named $(first_cell_spoken); it said: $(spoken | paste -sd'|')"
    echo "cell $k: $(spoken | paste -sd'|')"
done
pass e2e_orcamouse
