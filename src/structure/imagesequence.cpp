/*
 * Splits a chosen path and a format name into the parts of numbered file names. The constructor
 * settles the writer format, suffix and background need, then strips one image ending from the
 * path; fileName() joins the pieces on demand.
 */
#include "imagesequence.h"

#include <QStringList>

namespace {

// Endings of image files that a chosen path may already carry.
const char* const knownEndings[] = {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".bmp", ".gif"};

} // namespace

ImageSequence::ImageSequence(const QString& filePath, const QByteArray& format)
    : base(filePath)
{
    const QByteArray f = format.toLower();
    if (f == "png") {
        writerFormat = "PNG";
        suffix = QStringLiteral(".png");
    } else if (f == "jpg" || f == "jpeg") {
        writerFormat = "JPG";
        suffix = QStringLiteral(".jpg");
        opaque = true;
    } else if (f == "tif" || f == "tiff") {
        writerFormat = "TIF";
        suffix = QStringLiteral(".tif");
    } else if (f == "bmp") {
        writerFormat = "BMP";
        suffix = QStringLiteral(".bmp");
    } else {
        writerFormat = format;
        suffix = f.isEmpty() ? QString() : QLatin1Char('.') + QString::fromLatin1(f);
    }

    QStringList endings;
    for (const char* e : knownEndings)
        endings << QLatin1String(e);
    // Covers formats outside the known list: "a.webp" as webp gives a0001.webp.
    if (!suffix.isEmpty())
        endings << suffix;
    for (const QString& e : qAsConst(endings)) {
        // A path that is nothing but an ending, such as ".png", is kept, as the base would be
        // empty.
        if (base.size() > e.size() && base.endsWith(e, Qt::CaseInsensitive)) {
            base.chop(e.size());
            break;
        }
    }
}

QString ImageSequence::fileName(int number) const
{
    // The base is joined outside arg(), so a "%1" in the path stays literal. Number 7 gives 0007;
    // 12345 keeps its five digits.
    return base + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')) + suffix;
}
