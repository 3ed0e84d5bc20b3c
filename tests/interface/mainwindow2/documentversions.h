#ifndef DOCUMENTVERSIONS_H
#define DOCUMENTVERSIONS_H

// Two versions of one document for the save and open tests of the main
// window: every bitmap and vector key differs between them, version 1 leaves
// a key empty that version 0 drew, and both hold a sound key. signature()
// tells the whole content of a document, so that a document read back can be
// told to be exactly one version and no mix.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include "../../structure/documentfixture.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "colourref.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layersound.h"
#include "layervector.h"
#include "mainwindow2.h"
#include "object.h"
#include "vectorimage.h"

namespace documentversions {

inline const QList<int>& bitmapKeys()
{
    static const QList<int> keys{1, 4, 6, 9};
    return keys;
}

inline QImage picture(int version, int frame, int layer)
{
    QImage image(64 + 8 * frame, 48 + 4 * layer, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(20 * frame, 100 + 60 * version, 30 * layer, 255));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(255, 255 - 80 * version, 0), 3));
    painter.drawLine(0, version * 10, image.width(), image.height() - frame);
    return image;
}

// Draws version 0 or 1 into a document with the default layers (bitmap,
// vector, camera) and adds a second bitmap layer and a sound layer the first
// time. The sound file is made in `folder`.
inline void draw(Object* doc, int version, const QString& folder)
{
    if (doc->getLayerCount() == 3) {
        doc->addNewBitmapLayer();
        doc->addNewSoundLayer();
        const QString tone = folder + QStringLiteral("/tone.wav");
        if (!QFile::exists(tone))
            documentfixture::writeTone(tone, 300);
        static_cast<LayerSound*>(doc->getLayer(4))->loadSoundAtFrame(tone, 2);
        static_cast<LayerCamera*>(doc->getLayer(2))->addImageAtFrame(5);
    }
    for (int layerIndex : {0, 3}) {
        auto* layer = static_cast<LayerBitmap*>(doc->getLayer(layerIndex));
        for (int frame : bitmapKeys()) {
            layer->addImageAtFrame(frame);
            BitmapImage* key = layer->getBitmapImageAtFrame(frame);
            // Version 1 leaves the key at 6 empty: its old file must not return.
            if (version == 1 && frame == 6)
                *key = BitmapImage(doc);
            else
                *key = BitmapImage(doc, QRect(QPoint(-10 * frame, 5 * layerIndex), picture(version, frame, layerIndex).size()),
                                   picture(version, frame, layerIndex));
            layer->setModified(frame, true);
        }
    }
    auto* vector = static_cast<LayerVector*>(doc->getLayer(1));
    for (int frame : {1, 3}) {
        vector->addImageAtFrame(frame);
        VectorImage* image = vector->getVectorImageAtFrame(frame);
        image->curves.clear();
        for (int c = 0; c < 2 + version + frame; ++c) {
            BezierCurve curve(QList<QPointF>{QPointF(c, 0), QPointF(30 + c, 10 * version), QPointF(60, c * frame)});
            curve.setColourNumber((c + version) % 5);
            curve.setWidth(1 + version);
            image->curves.append(curve);
        }
        image->setModified(true);
    }
    doc->setColour(3, version == 0 ? QColor(1, 2, 3) : QColor(200, 100, 50));
    doc->modification();
}

inline QByteArray hash(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(12);
}

inline QByteArray xmlOf(Layer* layer)
{
    QDomDocument doc;
    doc.appendChild(layer->createDomElement(doc));
    return doc.toByteArray(0);
}

// The content of the document, layer by layer; file names are left out
// (they follow from the layer ids and frames, which are in).
inline QString signature(Object* doc)
{
    QStringList parts;
    for (int i = 0; i < doc->getLayerCount(); ++i) {
        Layer* layer = doc->getLayer(i);
        QString part = QStringLiteral("%1:%2:%3:%4").arg(layer->type).arg(layer->id).arg(layer->name).arg(layer->visible);
        if (layer->type == Layer::BITMAP) {
            auto* bitmap = static_cast<LayerBitmap*>(layer);
            for (int k = 0; k < bitmap->framePositions.size(); ++k) {
                const BitmapImage* key = bitmap->getBitmapImageAtIndex(k);
                const bool empty = !key->image || key->image->isNull() || key->boundaries.isEmpty();
                QByteArray pixels;
                if (!empty) {
                    const QImage image = key->image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    pixels = hash(QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes())));
                }
                part += QStringLiteral(" %1=%2").arg(bitmap->framePositions.at(k))
                            .arg(empty ? QStringLiteral("empty")
                                       : QStringLiteral("%1,%2,%3x%4,%5")
                                             .arg(key->boundaries.x()).arg(key->boundaries.y())
                                             .arg(key->boundaries.width()).arg(key->boundaries.height())
                                             .arg(QString::fromLatin1(pixels)));
            }
        } else if (layer->type == Layer::VECTOR) {
            auto* vector = static_cast<LayerVector*>(layer);
            for (int k = 0; k < vector->framePositions.size(); ++k) {
                QDomDocument xml;
                xml.appendChild(vector->getVectorImageAtFrame(vector->framePositions.at(k))->createDomElement(xml));
                part += QStringLiteral(" %1=%2").arg(vector->framePositions.at(k)).arg(QString::fromLatin1(hash(xml.toByteArray(0))));
            }
        } else if (layer->type == Layer::SOUND) {
            auto* sound = static_cast<LayerSound*>(layer);
            for (int k = 0; k < sound->getSoundSize(); ++k) {
                QFile file(sound->getSoundFilepathAt(k));
                part += QStringLiteral(" %1=%2").arg(sound->framePositions.at(k))
                            .arg(file.open(QIODevice::ReadOnly) ? QString::fromLatin1(hash(file.readAll()))
                                                               : QStringLiteral("unreadable"));
            }
        } else {
            part += QLatin1Char(' ') + QString::fromLatin1(hash(xmlOf(layer)));
        }
        parts << part;
    }
    QStringList colours;
    for (int c = 0; c < doc->getColourCount(); ++c)
        colours << doc->getColour(c).name + QLatin1Char('=') + doc->getColour(c).colour.name(QColor::HexArgb);
    parts << QString::fromLatin1(hash(colours.join(QLatin1Char(',')).toUtf8()));
    return parts.join(QLatin1Char('\n'));
}

// The window's own save, as the Save command runs it.
inline bool save(MainWindow2& window, const QString& path)
{
    bool ok = false;
    QMetaObject::invokeMethod(&window, "saveObject", Qt::DirectConnection, Q_RETURN_ARG(bool, ok),
                              Q_ARG(QString, path));
    return ok;
}

}

#endif
