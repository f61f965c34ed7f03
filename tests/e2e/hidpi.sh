#!/usr/bin/env bash
# At scale factors of 2 and 1.5 the window keeps its size in device-independent
# pixels, and the keys are drawn from their sharper art, not blown up from the 1x
# pixels: at 2 every cell is its key's 2x drawing pixel for pixel, and that drawing
# scaled down is the 1x key; at 1.5 the 2x drawing is scaled down smoothly, so the
# dark bands fall off row by row and column by column, never a row twice.
source "$(dirname "$0")/lib.sh"
ART=${2:?usage: $0 KVADRIX ART_FOLDER}

# The 1x keys as PNG, to compare with.
for raw in "$ART"/tile*.rgb; do
    convert -size 50x50 -depth 8 "rgb:$raw" "$WORK/$(basename "$raw" .rgb).png"
done

# Root-mean-square difference of two pictures, 0 to 1.
difference() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }

# The 1x key nearest to a 50 x 50 picture, as "tileNN difference".
nearest_key() {
    local best= best_difference=1 d key
    for key in "$WORK"/tile??.png; do
        d=$(difference "$1" "$key")
        if awk -v d="$d" -v b="$best_difference" 'BEGIN { exit !(d < b) }'; then
            best=$(basename "$key" .png) best_difference=$d
        fi
    done
    echo "$best $best_difference"
}

# Whether a list of blue values falls strictly, one step a device pixel.
strictly_falling() { awk 'NR > 1 && $1 >= last { exit 1 } { last = $1 }'; }

# The blue values of a crop of the last screenshot, one a line.
blues() { # width height x y
    convert "$WORK/shot.png" -crop "$1x$2+$3+$4" +repage -depth 8 txt:- |
        awk 'NR > 1 { split($2, c, /[(),]/); print c[4] }'
}

start_x
for scale in 2 1.5; do
    export QT_SCALE_FACTOR=$scale
    start_game
    device() { awk -v n="$1" -v s="$scale" 'BEGIN { printf "%d", n * s }'; }
    [[ "$WIN_W" -eq "$(awk -v s="$scale" 'BEGIN { printf "%d", 217 * s + 0.5 }')" ]] ||
        fail "window width at scale $scale is $WIN_W"
    CLIENT_Y=$((WIN_Y + WIN_H - $(device 215)))
    side=$(device 50)
    screenshot
    for cell in 1 6 11 15; do
        left=$((WIN_X + $(device $((8 + 50 * ((cell - 1) % 4)))))) top=$((CLIENT_Y + $(device $((8 + 50 * ((cell - 1) / 4))))))
        convert "$WORK/shot.png" -crop "${side}x$side+$left+$top" +repage "$WORK/cell.png"
        if [[ "$scale" == 2 ]]; then
            convert "$WORK/cell.png" -sample 50% -sample 200% "$WORK/doubled.png"
            ! same_image "$WORK/cell.png" "$WORK/doubled.png" || fail "cell $cell at scale 2 is made of 2 x 2 blocks"
            convert "$WORK/cell.png" -scale 50% "$WORK/small.png"
        else
            convert "$WORK/cell.png" -resize 50x50\! "$WORK/small.png"
        fi
        read -r key d <<<"$(nearest_key "$WORK/small.png")"
        awk -v d="$d" 'BEGIN { exit !(d < 0.05) }' || fail "cell $cell at scale $scale, scaled down, is no 1x key (nearest $key, $d)"
        if [[ "$scale" == 2 ]]; then
            same_image "$WORK/cell.png" "$ART/$key@2x.png" || fail "cell $cell at scale 2 is not the 2x drawing of $key"
        fi
        # The dark band along the bottom, down the left-hand face column, and the one
        # along the right, across the middle row.
        first=$(( $(device 41) + 1 )) last=$((side - 1))
        blues 1 $((last - first + 1)) $((left + $(device 12))) $((top + first)) | strictly_falling ||
            fail "cell $cell at scale $scale: the bottom band has a row twice"
        blues $((last - first + 1)) 1 $((left + first)) $((top + $(device 25))) | strictly_falling ||
            fail "cell $cell at scale $scale: the right band has a column twice"
    done
    # Centred in device-independent pixels: the 1024 x 768 screen is 1024 / s of them wide.
    awk -v x="$WIN_X" -v w="$WIN_W" -v s="$scale" 'BEGIN { d = x / s - (1024 / s - w / s) / 2; exit !(d > -1.5 && d < 1.5) }' ||
        fail "window not centred at scale $scale: x = $WIN_X"
    stop "$GAME_PID"
done
pass e2e_hidpi
