#!/usr/bin/env bash
# At a scale factor of 2 the whole window doubles, and every tile pixel becomes an
# exact 2 x 2 block of the art.
source "$(dirname "$0")/lib.sh"
ART=${2:?usage: $0 KVADRIX ART_FOLDER}
start_x
export QT_SCALE_FACTOR=2
start_game
[[ "$WIN_W" -eq 434 ]] || fail "window width at scale 2 is $WIN_W, not 434"
CLIENT_Y=$((WIN_Y + WIN_H - 430))
screenshot
for cell in 1 6 11 15; do
    left=$((WIN_X + 2 * (8 + 50 * ((cell - 1) % 4)))) top=$((CLIENT_Y + 2 * (8 + 50 * ((cell - 1) / 4))))
    convert "$WORK/shot.png" -crop "100x100+$left+$top" +repage "$WORK/cell.png"
    convert "$WORK/cell.png" -sample 50% "$WORK/half.png"
    convert "$WORK/half.png" -sample 200% "$WORK/again.png"
    same_image "$WORK/cell.png" "$WORK/again.png" || fail "cell $cell is not made of 2 x 2 blocks"
    match=
    for tile in "$ART"/tile*.rgb; do
        convert -size 50x50 -depth 8 "rgb:$tile" "$WORK/tile.png"
        same_image "$WORK/half.png" "$WORK/tile.png" && match=$tile
    done
    [[ -n "$match" ]] || fail "cell $cell does not show any tile's pixels"
done
# Centred in device-independent pixels: the 1024 x 768 screen is 512 x 384 of them.
(( WIN_X / 2 == (512 - WIN_W / 2) / 2 )) || fail "window not centred at scale 2: x = $WIN_X"
pass e2e_hidpi
