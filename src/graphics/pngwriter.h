#ifndef PNGWRITER_H
#define PNGWRITER_H

#include <QByteArray>
#include <QImage>
#include <QString>

// Encodes frames as PNG into memory through libpng, with settings chosen for
// drawn frames: Qt's writer spends most of its time in zlib level 6 and the
// adaptive row filter, which gain drawn frames nothing. The pixel data
// written are exactly those of Qt's writer (premultiplied pixels are
// unpremultiplied through Qt's own conversion), so every reader decodes the
// same pixels; only the compression differs. Safe to use on any thread.
class PngWriter
{
public:
    struct Settings
    {
        int level;    // zlib level, 0-9
        int filters;  // libpng's PNG_FILTER_* mask: one fixed filter, or several for the heuristic
        int strategy; // zlib strategy (Z_DEFAULT_STRATEGY, Z_RLE, ...)
    };
    // The settings a frame is written with, measured on line art and on
    // painted frames (bench_png): frames made mostly of runs of one colour
    // (line art, flat fills) compress best unfiltered with zlib's matching;
    // painted frames with the average filter and run-length coding.
    static Settings settingsFor(const QImage& image);
    static Settings flatSettings();
    static Settings paintedSettings();
    // The share of pixels equal to their left neighbour, over sampled rows
    // of a 32-bit image.
    static double flatness(const QImage& image);

    // True for the formats this writer encodes itself; encode() hands the
    // others to Qt's writer.
    static bool handles(QImage::Format format);

    // The PNG file of the image, or an empty array with `error` set.
    static QByteArray encode(const QImage& image, QString* error = nullptr);
    static QByteArray encode(const QImage& image, const Settings& settings, QString* error = nullptr);

    // True when `format` (an image writer's format name, any case) is PNG.
    static bool isPngFormat(const QByteArray& format);
};

#endif
