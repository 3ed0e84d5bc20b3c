#ifndef DOCUMENTFIXTURE_H
#define DOCUMENTFIXTURE_H

// Saving and opening a whole document the way the main window does, for tests
// and benchmarks of the document model.

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QVector>

#include <cmath>
#include <memory>

#include "domxml.h"
#include "layer.h"
#include "layerimage.h"
#include "object.h"
#include "safefile.h"
#include "wavfile.h"

namespace documentfixture {

inline bool writeDocumentFile(Object& object, const QString& path);

// Frame files of every bitmap, vector and sound layer, the palette, then the XML.
inline bool saveDocument(Object& object, const QString& path)
{
    const QString dataFolder = path + QStringLiteral(".data");
    if (!QDir().mkpath(dataFolder))
        return false;
    bool ok = true;
    for (int i = 0; i < object.getLayerCount(); ++i) {
        Layer* layer = object.getLayer(i);
        if (layer->type == Layer::BITMAP || layer->type == Layer::VECTOR || layer->type == Layer::SOUND)
            ok = static_cast<LayerImage*>(layer)->saveImages(dataFolder, i) && ok;
    }
    ok = object.savePalette(dataFolder) && ok;
    return writeDocumentFile(object, path) && ok;
}

// The XML document file alone.
inline bool writeDocumentFile(Object& object, const QString& path)
{
    QDomDocument doc(QStringLiteral("TarvikDocument"));
    QDomElement root = doc.createElement(QStringLiteral("document"));
    doc.appendChild(root);
    root.appendChild(object.createDomElement(doc));
    const QByteArray xml = xmlFileContent(doc);
    // The document file is the one the user chose: a link there leads to it.
    if (!SafeFile::writeFile(path, xml, SafeFile::FollowLink))
        return false;
    object.filePath = path;
    object.modified = false;
    return true;
}

inline std::unique_ptr<Object> openDocument(const QString& path)
{
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return nullptr;
    auto object = std::make_unique<Object>();
    if (!object->loadPalette(path + QStringLiteral(".data")))
        object->loadDefaultPalette();
    if (!object->loadDomElement(doc.documentElement().firstChildElement(QStringLiteral("object")), path))
        return nullptr;
    object->filePath = path;
    return object;
}

// A mono 16-bit tone as a 44100 Hz stereo WAV file.
inline bool writeTone(const QString& path, int milliseconds, double frequency = 440.0)
{
    const qint64 frames = qint64(WavFile::sampleRate) * milliseconds / 1000;
    QVector<qint16> samples(int(frames * WavFile::channels));
    for (qint64 i = 0; i < frames; ++i) {
        const auto value = qint16(8000.0 * std::sin(2.0 * M_PI * frequency * double(i) / WavFile::sampleRate));
        samples[int(2 * i)] = value;
        samples[int(2 * i + 1)] = value;
    }
    return WavFile::write(path, samples.constData(), frames);
}

}

#endif
