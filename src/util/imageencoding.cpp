#include "imageencoding.h"

#include <QBuffer>
#include <QImageWriter>

bool encodeImage(const QImage& image, const QByteArray& format, int quality, QByteArray& encoded,
                 QString* error)
{
    encoded.clear();
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (writer.write(image))
        return true;
    if (error)
        *error = writer.errorString();
    encoded.clear();
    return false;
}
