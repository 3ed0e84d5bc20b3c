#ifndef IMAGEENCODING_H
#define IMAGEENCODING_H

#include <QByteArray>
#include <QImage>
#include <QString>

// Encodes `image` in memory in `format` at `quality` (-1: the writer's
// default). Files are then written whole with checked counts (SafeFile):
// QImageWriter and QImage::save writing to a file do not notice a failed final
// flush. False, with the writer's reason in `error`, when it cannot encode.
bool encodeImage(const QImage& image, const QByteArray& format, int quality, QByteArray& encoded,
                 QString* error = nullptr);

#endif
