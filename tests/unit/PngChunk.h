#pragma once

#include <QByteArray>
#include <QtEndian>

// A PNG chunk of `type` holding `body`, with its CRC, for building test files. The
// length field says `claimedLength`, which a hostile file may set to anything.
inline QByteArray pngChunk(const char *type, const QByteArray &body, quint32 claimedLength)
{
    const QByteArray typed = QByteArray(type) + body;
    quint32 crc = 0xffffffffu;
    for (char c : typed) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    QByteArray chunk(4, '\0');
    qToBigEndian(claimedLength, chunk.data());
    QByteArray check(4, '\0');
    qToBigEndian(~crc, check.data());
    return chunk + typed + check;
}

inline QByteArray pngChunk(const char *type, const QByteArray &body)
{
    return pngChunk(type, body, quint32(body.size()));
}
