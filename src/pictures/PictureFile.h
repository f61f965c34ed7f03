#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Reads a picture file chosen by the user: any format Qt reads, recognised by its
// content. The file is the program's one outside input, so the reader is shielded
// from what could hang it or exhaust memory: only regular files are opened, files
// whose inner lengths claim more than the file holds never reach the decoder, and
// a picture is only decoded when its size fits a fixed pixel budget.
// Returns nothing when the file is not a picture that can be read.
std::optional<QImage> loadPictureFile(const QString &path);

// The same for a file's bytes already in memory.
std::optional<QImage> loadPictureData(const QByteArray &data);
