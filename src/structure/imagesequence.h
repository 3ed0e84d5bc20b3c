#ifndef IMAGESEQUENCE_H
#define IMAGESEQUENCE_H

#include <QByteArray>
#include <QString>

// Names and format of the files of an exported image sequence: the chosen path
// less any image-file ending, the number padded to at least 4 digits, and the
// extension of the format ("anim.png" as TIF gives anim0001.tif, anim0002.tif).
class ImageSequence
{
public:
    ImageSequence(const QString& filePath, const QByteArray& format);

    // The format name for the image writer: "PNG", "JPG", "TIF", "BMP", or the
    // given name for any other format.
    QByteArray format() const { return writerFormat; }
    // ".png", ".jpg", ".tif", ".bmp", or "." and the other format in lower case.
    QString extension() const { return suffix; }
    // JPEG has no transparency, so its frames get a white background.
    bool needsBackground() const { return opaque; }
    QString basePath() const { return base; }
    QString fileName(int number) const;

private:
    QByteArray writerFormat;
    QString suffix;
    QString base;
    bool opaque = false;
};

#endif
