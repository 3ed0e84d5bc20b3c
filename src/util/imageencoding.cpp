#include "imageencoding.h"

#include <QBuffer>
#include <QImageWriter>

#include "pngwriter.h"

bool encodeImage(const QImage& image, const QByteArray& format, int quality, QByteArray& encoded,
                 QString* error)
{
    encoded.clear();
    // PNG goes through the frame writer; a quality asks Qt's writer for a
    // zlib level, (100 - quality) * 9 / 91, which it keeps.
    if (PngWriter::isPngFormat(format) && PngWriter::handles(image.format())) {
        PngWriter::Settings settings = PngWriter::settingsFor(image);
        if (quality >= 0)
            settings.level = (100 - qMin(quality, 100)) * 9 / 91;
        encoded = PngWriter::encode(image, settings, error);
        return !encoded.isEmpty();
    }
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
