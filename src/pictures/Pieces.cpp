#include "pictures/Pieces.h"

#include <QPainter>

QRect pieceRect(int piece)
{
    return {PieceSize * (piece % 4), PieceSize * (piece / 4), PieceSize, PieceSize};
}

std::optional<std::array<Picture, PieceCount>> cutIntoPieces(const Picture &whole, const QColor &backColor)
{
    std::array<Picture, PieceCount> pieces;
    for (int i = 0; i < PieceCount; ++i) {
        QImage piece(PieceSize, PieceSize, QImage::Format_RGB32);
        if (piece.isNull())
            return std::nullopt;
        piece.fill(backColor);
        QPainter painter(&piece);
        whole.drawPart(painter, 0, 0, pieceRect(i));
        painter.end();
        pieces[static_cast<std::size_t>(i)] = Picture::fromImage(piece);
    }
    return pieces;
}
