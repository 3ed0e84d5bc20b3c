// A document's frame files are read ahead on worker threads for the whole
// document at once: what it then holds and what it says, in its order, are
// those of reading it layer by layer.
#include <QtTest>

#include <QCryptographicHash>
#include <QPainter>
#include <QTemporaryDir>

#include "beziercurve.h"
#include "bitmapimage.h"
#include "documentfixture.h"
#include "keyprefetch.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "messagecapture.h"
#include "object.h"
#include "plaindebug.h"
#include "vectorimage.h"

namespace {

using messagecapture::Capture;

// Replaces the whole file, creating it if it is missing. The local QFile is closed on return, so a
// reader can open the file straight after the call.
void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(data);
}

// Every layer's element and, for bitmap keys, its pixels.
QString contentOf(Object& o)
{
    // The parts follow layer and key order and end up in one string, so a single comparison covers
    // two documents.
    QStringList parts;
    for (int i = 0; i < o.getLayerCount(); ++i) {
        Layer* layer = o.getLayer(i);
        QDomDocument doc;
        doc.appendChild(layer->createDomElement(doc));
        parts << doc.toString();
        if (layer->type == Layer::VECTOR) {
            auto* vector = static_cast<LayerVector*>(layer);
            for (const VectorImage* image : qAsConst(vector->vectorImages)) {
                parts << QString::fromUtf8(image->fileContent());
                // The outlines the areas are filled along.
                for (const BezierArea& area : image->areas) {
                    // Element count and bounding box stand for the whole path; an empty outline
                    // shows as 0 elements and a zero box.
                    const QRectF box = area.path.boundingRect();
                    parts << QStringLiteral("area %1 %2 %3 %4 %5 %6").arg(area.path.elementCount())
                                 .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                 .arg(image->isModified());
                }
            }
        } else if (layer->type == Layer::BITMAP) {
            for (const BitmapImage* image : qAsConst(static_cast<LayerBitmap*>(layer)->bitmapImages)) {
                QCryptographicHash pixels(QCryptographicHash::Sha1);
                // A key without pixels adds nothing to the hash and gives the digest of empty
                // input. A missing QImage is still told from a null one by the format below, -1
                // against Format_Invalid, which is 0.
                if (image->image && !image->image->isNull())
                    pixels.addData(reinterpret_cast<const char*>(image->image->constBits()),
                                   int(image->image->sizeInBytes()));
                parts << QStringLiteral("%1 %2 %3").arg(image->image ? int(image->image->format()) : -1)
                             .arg(QString::fromLatin1(pixels.result().toHex()))
                             .arg(QString::number(image->boundaries.width()));
            }
        }
    }
    return parts.join('\n');
}

}

class TestKeyPrefetch : public QObject
{
    Q_OBJECT

private slots:
    void wholeDocumentReadsAsLayerByLayer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("film.tvk");
        {
            // This scope destroys the source document before its files are damaged, so both later
            // reads depend on the disk alone.
            Object o;
            o.loadDefaultPalette();
            // Bitmap and vector layers alternate, giving ids 1 to 4 with the vectors at 2 and 4.
            // The file names damaged below start with these ids, so the order of creation matters.
            for (int l = 0; l < 2; ++l) {
                o.addNewBitmapLayer();
                auto* bitmap = static_cast<LayerBitmap*>(o.getLayer(o.getLayerCount() - 1));
                for (int frame : {1, 2, 5}) {
                    bitmap->addImageAtFrame(frame);
                    *bitmap->getBitmapImageAtFrame(frame) =
                        BitmapImage(&o, QRect(frame, l, 20 + frame, 10), QColor(frame * 40, l * 90, 30, 100 + frame * 20));
                }
                o.addNewVectorLayer();
                auto* vector = static_cast<LayerVector*>(o.getLayer(o.getLayerCount() - 1));
                for (int frame : {1, 3, 4, 6, 7}) {
                    vector->addImageAtFrame(frame);
                    // Three points make vertices -1, 0 and 1 of curve 0, the ones the area below
                    // refers to.
                    BezierCurve curve(QList<QPointF>{QPointF(frame, 0), QPointF(10, l), QPointF(20, frame)});
                    VectorImage* image = vector->getVectorImageAtFrame(frame);
                    image->curves.append(curve);
                    image->areas.append(BezierArea({VertexRef(0, -1), VertexRef(0, 0), VertexRef(0, 1)}, frame % 3));
                    // Things a file may hold that the reader drops, with a diagnostic.
                    if (frame == 6 && l == 0)
                        image->curves.append(BezierCurve());
                    // The frame holds one curve, so a reference to curve 4 finds no point.
                    if (frame == 7 && l == 1)
                        image->areas.append(BezierArea({VertexRef(4, 0)}, 1));
                }
            }
            QVERIFY(documentfixture::saveDocument(o, path));
        }
        // Damage of every kind in both layer kinds.
        const QString data = path + ".data/";
        // Names are layer id, then frame. Layer 2 gets unparsable XML at frame 3 and a well-formed
        // file of the wrong document type at frame 4; layer 4 gets 100 nested elements at frame 3.
        write(data + "002.003.vec", "<not xml");
        write(data + "002.004.vec", "<!DOCTYPE TarvikPalette><palette/>");
        write(data + "004.003.vec", "<!DOCTYPE TarvikVectorImage>" + QByteArray("<a>").repeated(100));
        QFile::remove(data + "004.004.vec");
        QFile::remove(data + "003.002.png");
        // The file starts like a PNG but holds no image, so it is found and then fails to decode.
        write(data + "001.005.png", "\x89PNG\r\n\x1a\nnot really");
        QFile xml(path);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        // The edit below turns a key at frame 2 into a second one at frame 1. It matches in both
        // bitmap layers, because their rectangles start at x = frame.
        QByteArray text = xml.readAll();
        xml.close();
        // A key the file holds twice: the later one is read.
        text.replace("<image frame=\"2\" topLeftX=\"2\"", "<image frame=\"1\" topLeftX=\"2\"");
        QDomDocument doc;
        QVERIFY(doc.setContent(text));
        const QDomElement element = doc.documentElement().firstChildElement("object");

        Object ahead;
        Capture captureAhead;
        QVERIFY(ahead.loadDomElement(element, path));
        const QStringList saidAhead = captureAhead.take();

        Object layerByLayer;
        Capture capture;
        // Reads the same element without Object::loadDomElement(), one layer after another, as the
        // reference for content and order of diagnostics.
        for (QDomElement layer = element.firstChildElement("layer"); !layer.isNull();
             layer = layer.nextSiblingElement("layer")) {
            if (layer.attribute("type").toInt() == Layer::BITMAP)
                layerByLayer.addNewBitmapLayer();
            else
                layerByLayer.addNewVectorLayer();
            layerByLayer.getLayer(layerByLayer.getLayerCount() - 1)->loadDomElement(layer, path);
        }
        // Object::loadDomElement() prints this line itself; the loop above bypasses it, so it is
        // printed here to make both lists equal.
        plainDebug() << QStringLiteral("  Load object finish.  Layer Count=%1").arg(layerByLayer.getLayerCount());
        const QStringList said = capture.take();

        QCOMPARE(saidAhead, said);
        // Two silent reads would also compare equal, so the texts listed here must have been
        // reported at least once.
        for (const char* damage : {"VectorImage - Cannot parse", "VectorImage - Not a vector frame file", "CLEAN",
                                   "area(s) without a point",
                                   "elements nested too deeply", "not found", "not loaded", "a later key has the same frame"})
            QVERIFY2(!said.filter(damage).isEmpty(), damage);
        QCOMPARE(contentOf(ahead), contentOf(layerByLayer));
    }

    // A file taken once is gone; one never asked for is not there.
    void takenOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("k.png");
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 40));
        QVERIFY(image.save(file));
        KeyPrefetch prefetch;
        prefetch.decodeBitmap(file);
        // An empty path may be queued but leaves nothing to take, as the last check shows.
        prefetch.decodeBitmap(QString());
        QImage taken;
        QVERIFY(prefetch.takeBitmap(file, &taken));
        QCOMPARE(taken.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(taken.size(), QSize(3, 2));
        QVERIFY(!prefetch.takeBitmap(file, &taken));
        VectorImage::ParsedFile parsed;
        // The file was queued as a bitmap, so asking for it as a vector frame finds nothing.
        QVERIFY(!prefetch.takeVector(file, &parsed));
        QVERIFY(!prefetch.takeBitmap(QString(), &taken));
    }
};

QTEST_MAIN(TestKeyPrefetch)
#include "tst_keyprefetch.moc"
