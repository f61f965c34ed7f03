#include "pictures/Pieces.h"

#include <QPainter>

QRect pieceRect(int piece)
{
    return {PieceSize * (piece % 4), PieceSize * (piece / 4), PieceSize, PieceSize};
}

std::optional<std::array<Picture, PieceCount>> cutIntoPieces(const Picture &whole, const QColor &backColor)
{
    // Pieces keep the whole picture's pixels: a player's 200 x 200 picture gives
    // 50 x 50 pieces, a whole picture of sharper tiles gives sharper pieces.
    const int scale = Picture::scaleFor(whole.bitmap().devicePixelRatio());
    std::array<Picture, PieceCount> pieces;
    for (int i = 0; i < PieceCount; ++i) {
        QImage piece(PieceSize * scale, PieceSize * scale, QImage::Format_RGB32);
        if (piece.isNull())
            return std::nullopt;
        piece.setDevicePixelRatio(scale);
        piece.fill(backColor);
        QPainter painter(&piece);
        whole.drawPart(painter, 0, 0, pieceRect(i));
        painter.end();
        pieces[static_cast<std::size_t>(i)] = Picture::fromImage(piece);
    }
    return pieces;
}
