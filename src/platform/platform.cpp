/*
 * Fixes Qt's hash seed and logs the media types and image formats found. main() calls
 * fixXmlAttributeOrder() before it builds the application, and initialise() after, when Phonon can
 * be asked.
 */
#include "platform.h"

#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <phonon/BackendCapabilities>

#include "plaindebug.h"

void fixXmlAttributeOrder()
{
    // Ignored when QT_HASH_SEED is set, which then fixes the order itself.
    qSetGlobalQHashSeed(0);
}

void initialise()
{
    fixXmlAttributeOrder();
    plainDebug() << "Initialize linux: <nothing, for now>";
    const QStringList mimeTypes = Phonon::BackendCapabilities::availableMimeTypes();
    for (const QString& type : mimeTypes) {
        // Matches a part of the name, so audio/mpeg is logged and video/mp4 is not.
        if (type.contains(QLatin1String("audio")))
            plainDebug() << "Phonon capability: " + type;
    }
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        plainDebug() << "QImageReader capability: " + QString::fromLatin1(format);
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        plainDebug() << "QImageWriter capability: " + QString::fromLatin1(format);
}
