/*
 * Exercises bitmap and vector layers, often side by side, through their keys, lookups, frame files
 * and XML elements. Most file tests follow one path: payloads are put into a layer, saveImages()
 * writes them into a temporary data folder and sets the file names, createDomElement() records
 * those names, and loadDomElement() on another layer reads them back. Saving has to come before
 * the element is made, since the element refers to the saved names. Other tests hand-write the XML
 * to feed in bad frames, foreign paths, links and repeated keys. The last ones cover the vector
 * layer's raster cache, modified flags and colour numbers.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "bitmapimage.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "vectorimage.h"

namespace {

// A bitmap frame of one colour at a rectangle.
BitmapImage* filled(Object* o, const QRect& rect, QColor colour)
{
    // The caller owns the result until setBitmap() hands it to a layer.
    auto* b = new BitmapImage(o, rect, QColor(Qt::transparent));
    b->image->fill(colour);
    return b;
}

// Swaps the payload of an existing key and frees the old one; the layer owns the new one from then
// on. The frame must already have a key, as its index is used directly. frameModified is left
// alone, so tests that depend on the flag set it themselves.
void setBitmap(LayerBitmap& layer, int frame, BitmapImage* bitmap)
{
    const int index = layer.getIndexAtFrame(frame);
    delete layer.bitmapImages[index];
    layer.bitmapImages[index] = bitmap;
}

// Two points make the shortest curve: from becomes vertex -1 and to becomes vertex 0, which is how
// the tests below read them back.
BezierCurve line(QPointF from, QPointF to, int colour)
{
    BezierCurve curve(QList<QPointF>{from, to});
    curve.setWidth(4);
    curve.setColourNumber(colour);
    return curve;
}

// Layers of a document: removed from it before either is destroyed.
struct StackGuard
{
    // Locals are destroyed in reverse order, so a guard has to be declared after the object and
    // the layers. Its destructor then runs first and empties the pointer list, without deleting
    // the layers, which live on the stack.
    Object& object;
    ~StackGuard() { object.layers.clear(); }
};

// The caller supplies the document and keeps it alive for as long as it uses the returned element.
QDomElement parse(QDomDocument& doc, const QString& xml)
{
    // The parse stays outside Q_ASSERT because a release build drops the macro's argument, and the
    // document would then stay empty.
    const bool ok = doc.setContent(xml);
    Q_ASSERT(ok);
    Q_UNUSED(ok);
    return doc.documentElement();
}

// A document path in a temporary folder, with its data folder created.
struct Document
{
    // Deletes the folder and all files in it when the Document goes out of scope. The film.tvk
    // file itself is not created; layers need its path just to find the data folder beside it.
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/film.tvk"; }
    QString data() const { return path() + ".data"; }
    Document() { QDir().mkpath(data()); }
};

} // namespace

class TestLayerBitmapVector : public QObject
{
    Q_OBJECT

private slots:
    // A new layer is never without a key: it starts with one at frame 1, and removing the last key
    // is refused.
    void newLayers()
    {
        Object o;
        LayerBitmap bitmap(&o);
        LayerVector vector(&o);
        // Compared as plain numbers because they are also the type attribute written to the
        // document, where bitmapRoundTrip() and vectorRoundTrip() expect 1 and 2.
        QCOMPARE(bitmap.type, 1);
        QCOMPARE(bitmap.name, QString("Bitmap Layer"));
        QCOMPARE(vector.type, 2);
        QCOMPARE(vector.name, QString("Vector Layer"));
        QVERIFY(vector.view.isIdentity());
        QCOMPARE(bitmap.framePositions, QList<int>({1}));
        QCOMPARE(vector.framePositions, QList<int>({1}));
        QVERIFY(bitmap.getBitmapImageAtFrame(1)->image->isNull());
        QVERIFY(vector.getVectorImageAtFrame(1)->curves.isEmpty());
        // Before the first rendering a key's raster is a 2 by 2 placeholder.
        QCOMPARE(vector.rasterImages.at(0)->size(), QSize(2, 2));
        bitmap.removeImageAtFrame(1);
        vector.removeImageAtFrame(1);
        QCOMPARE(bitmap.bitmapImages.size(), 1);
        QCOMPARE(vector.vectorImages.size(), 1);
        QCOMPARE(vector.rasterImages.size(), 1);
    }

    // Offset 0 means the key shown at the frame, the last one at or before it; other offsets count
    // keys from there, not frames. With keys 1 and 5, frame 3 shows index 0, so +1 gives key 5 and
    // -1 falls off the start and gives null.
    void lookups_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("expected"); // key frame, or 0 for null
        QTest::newRow("shown") << QList<int>{1, 5} << 3 << 0 << 1;
        QTest::newRow("next") << QList<int>{1, 5} << 3 << 1 << 5;
        QTest::newRow("before first") << QList<int>{1, 5} << 3 << -1 << 0;
        QTest::newRow("past last") << QList<int>{1, 5} << 9 << 1 << 0;
        // No key is shown before the first one, which counts as index -1. Adding 1 gives index 0,
        // so the next key is still found.
        QTest::newRow("onion before key") << QList<int>{5} << 2 << 1 << 5;
        QTest::newRow("nothing shown") << QList<int>{5} << 2 << 0 << 0;
        // Frame 9 shows index 1, and 1 - 3 = -2 is out of range, so the result is null and not the
        // first key.
        QTest::newRow("far onion") << QList<int>{1, 5} << 9 << -3 << 0;
    }

    void lookups()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, frame);
        QFETCH(int, offset);
        QFETCH(int, expected);
        Object o;
        LayerBitmap bitmap(&o);
        LayerVector vector(&o);
        for (int f : keys) {
            bitmap.addImageAtFrame(f);
            vector.addImageAtFrame(f);
        }
        // The key at frame 1 comes with the new layer. It can go only after the others are added,
        // since a layer keeps its last key.
        if (!keys.contains(1)) {
            bitmap.removeImageAtFrame(1);
            vector.removeImageAtFrame(1);
        }
        // Pointers are compared, so the lookup must return the layer's own payload and not an
        // equal copy.
        QCOMPARE(bitmap.getLastBitmapImageAtFrame(frame, offset),
                 expected ? bitmap.getBitmapImageAtFrame(expected) : nullptr);
        QCOMPARE(vector.getLastVectorImageAtFrame(frame, offset),
                 expected ? vector.getVectorImageAtFrame(expected) : nullptr);
        QVERIFY(!bitmap.getBitmapImageAtIndex(-1));
        // The layer now has as many keys as the list, so this index is one past the end.
        QVERIFY(!vector.getVectorImageAtIndex(keys.size()));
        // getBitmapImageAtFrame() wants a key exactly at the frame; it does not fall back to an
        // earlier one as getLastBitmapImageAtFrame() does.
        QVERIFY(!bitmap.getBitmapImageAtFrame(frame + 100));
    }

    // Payloads move with their keys when keys are inserted between others.
    void payloadsFollowKeys()
    {
        Object o;
        LayerBitmap bitmap(&o);
        LayerVector vector(&o);
        // The signal is overloaded, so the variant taking an int has to be picked by type.
        QSignalSpy added(&bitmap, QOverload<int>::of(&LayerImage::imageAdded));
        // Descending frames make every insertion land between the key at frame 1 and those added
        // before, which shifts the later payloads. Each payload is tagged with its own frame, so a
        // list that failed to shift with framePositions would show a wrong tag.
        for (int f : {9, 5, 3}) {
            bitmap.addImageAtFrame(f);
            vector.addImageAtFrame(f);
            bitmap.getBitmapImageAtFrame(f)->moveTopLeft(QPoint(f, 0));
            vector.getVectorImageAtFrame(f)->curves.append(line(QPointF(f, 0), QPointF(f, 1), 0));
            vector.rasterImages[vector.getIndexAtFrame(f)]->setText("frame", QString::number(f));
        }
        QCOMPARE(added.count(), 3);
        QCOMPARE(bitmap.framePositions, QList<int>({1, 3, 5, 9}));
        // Starts at 1 because the key at frame 1 came with the layer and carries no tag.
        for (int i = 1; i < 4; ++i) {
            const int f = bitmap.framePositions.at(i);
            QCOMPARE(bitmap.getBitmapImageAtIndex(i)->topLeft(), QPoint(f, 0));
            QCOMPARE(vector.getVectorImageAtIndex(i)->curves.at(0).getVertex(-1), QPointF(f, 0));
            QCOMPARE(vector.rasterImages.at(i)->text("frame"), QString::number(f));
        }
        QSignalSpy removed(&vector, &LayerImage::imageRemoved);
        vector.removeImageAtFrame(5);
        QCOMPARE(removed.count(), 1);
        // Of the keys 1, 3, 5 and 9 three remain, and the raster of frame 9 moves from index 3 to
        // 2. The raster list has to shrink together with the keys, or later keys would show the
        // wrong picture.
        QCOMPARE(vector.rasterImages.size(), 3);
        QCOMPARE(vector.rasterImages.at(2)->text("frame"), QString("9"));
    }

    void fileNames_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("stem");
        // A name is the layer id, a dot and the frame, both padded to at least three digits: id 12
        // and frame 7 give 012.007. Longer numbers are not cut, as the next row shows.
        QTest::newRow("padded") << 7 << 12 << "012.007";
        QTest::newRow("long frame") << 1000 << 3 << "003.1000";
    }

    void fileNames()
    {
        QFETCH(int, frame);
        QFETCH(int, id);
        QFETCH(QString, stem);
        Object o;
        LayerBitmap bitmap(&o);
        LayerVector vector(&o);
        QCOMPARE(bitmap.fileName(frame, id), stem + ".png");
        QCOMPARE(vector.fileName(frame, id), stem + ".vec");
    }

    void bitmapRoundTrip()
    {
        Document doc;
        Object o;
        LayerBitmap layer(&o);
        layer.id = 12;
        layer.name = "Ink";
        layer.addImageAtFrame(7);
        // This key gets no drawing, so the save has an empty key to deal with.
        layer.addImageAtFrame(1000);
        setBitmap(layer, 1, filled(&o, QRect(-5, 7, 4, 3), QColor(255, 0, 0)));
        setBitmap(layer, 7, filled(&o, QRect(10, 20, 2, 2), QColor(0, 0, 255, 255)));
        layer.frameModified[0] = true;

        // The names come from the layer's id, 12, and not from the layer number 0 passed here. A
        // successful save also clears the modified flags.
        QVERIFY(layer.saveImages(doc.data(), 0));
        QCOMPARE(layer.frameFilenames, QStringList({"012.001.png", "012.007.png", "012.1000.png"}));
        QCOMPARE(layer.frameModified, QList<bool>({false, false, false}));
        QVERIFY(QFileInfo::exists(doc.data() + "/012.001.png"));
        QVERIFY(QFileInfo::exists(doc.data() + "/012.007.png"));
        // The empty key has no file.
        QVERIFY(!QFileInfo::exists(doc.data() + "/012.1000.png"));

        QDomDocument xml;
        QDomElement e = layer.createDomElement(xml);
        QCOMPARE(e.attribute("id"), QString("12"));
        QCOMPARE(e.attribute("name"), QString("Ink"));
        QCOMPARE(e.attribute("visibility"), QString("1"));
        QCOMPARE(e.attribute("type"), QString("1"));
        // The offset is kept in the element because a PNG file holds just the pixels; a negative
        // one has to survive as well.
        const QDomElement first = e.firstChildElement("image");
        QCOMPARE(first.attribute("frame"), QString("1"));
        QCOMPARE(first.attribute("src"), QString("012.001.png"));
        QCOMPARE(first.attribute("topLeftX"), QString("-5"));
        QCOMPARE(first.attribute("topLeftY"), QString("7"));

        Object o2;
        LayerBitmap read(&o2);
        read.loadDomElement(e, doc.path());
        QCOMPARE(read.id, 12);
        QCOMPARE(read.framePositions, QList<int>({1, 7, 1000}));
        const BitmapImage* b = read.getBitmapImageAtFrame(1);
        QCOMPARE(b->boundaries, QRect(-5, 7, 4, 3));
        // The last pixel of the 4 by 3 frame. Converting first undoes the premultiplied format, so
        // the value can be compared with a plain colour.
        QCOMPARE(b->image->convertToFormat(QImage::Format_ARGB32).pixel(3, 2), qRgb(255, 0, 0));
        QCOMPARE(read.getBitmapImageAtFrame(7)->boundaries, QRect(10, 20, 2, 2));
        // The missing file gives an empty key instead of dropping the key, so the timing of the
        // layer is kept.
        QVERIFY(read.getBitmapImageAtFrame(1000)->boundaries.isEmpty());
        QCOMPARE(read.frameFilenames, layer.frameFilenames);
        QCOMPARE(read.frameModified, QList<bool>({false, false, false}));
    }

    // Positions near the int limit would overflow the frame's rectangle.
    void hugeBitmapPositionReadAsZero()
    {
        Document doc;
        Object o;
        LayerBitmap layer(&o);
        layer.id = 3;
        setBitmap(layer, 1, filled(&o, QRect(4, 5, 6, 7), Qt::red));
        QVERIFY(layer.saveImages(doc.data(), 0));
        QDomDocument xml;
        QDomElement e = layer.createDomElement(xml);
        QDomElement key = e.firstChildElement("image");
        // With a width of 6 the right edge would lie beyond the largest int. The other value,
        // -2000000, fits an int but exceeds the accepted range; both are read as 0.
        key.setAttribute("topLeftX", "2147483647");
        key.setAttribute("topLeftY", "-2000000");
        LayerBitmap read(&o);
        read.loadDomElement(e, doc.path());
        QCOMPARE(read.getBitmapImageAtFrame(1)->boundaries, QRect(0, 0, 6, 7));
        // The limits themselves are accepted: 1000000 in either direction is kept. The handle
        // shares its node with the layer element, so the change shows in the next load without
        // building the element again.
        key.setAttribute("topLeftX", "-1000000");
        key.setAttribute("topLeftY", "1000000");
        read.loadDomElement(e, doc.path());
        QCOMPARE(read.getBitmapImageAtFrame(1)->boundaries, QRect(-1000000, 1000000, 6, 7));
    }

    // A key that became empty must not bring back the drawing of an older save.
    void emptyKeyRemovesOldFile()
    {
        // An empty key is saved by having no file, but its element still names one. If the second
        // save left the old PNG behind, loading would find it under that name and show the erased
        // drawing.
        Document doc;
        Object o;
        LayerBitmap layer(&o);
        layer.id = 1;
        setBitmap(layer, 1, filled(&o, QRect(0, 0, 3, 3), Qt::green));
        QVERIFY(layer.saveImages(doc.data(), 0));
        QVERIFY(QFileInfo::exists(doc.data() + "/001.001.png"));

        layer.getBitmapImageAtFrame(1)->clear();
        QVERIFY(layer.saveImages(doc.data(), 0));
        QVERIFY(!QFileInfo::exists(doc.data() + "/001.001.png"));

        QDomDocument xml;
        QDomElement e = layer.createDomElement(xml);
        Object o2;
        LayerBitmap read(&o2);
        read.loadDomElement(e, doc.path());
        QCOMPARE(read.framePositions, QList<int>({1}));
        QVERIFY(read.getBitmapImageAtFrame(1)->boundaries.isEmpty());
    }

    void failedSavesReported()
    {
        Object o;
        LayerBitmap bitmap(&o);
        LayerVector vector(&o);
        setBitmap(bitmap, 1, filled(&o, QRect(0, 0, 3, 3), Qt::green));
        bitmap.frameModified[0] = true;
        vector.frameModified[0] = true;
        // The folder does not exist and saving must not create it, so writing fails for both layer
        // kinds.
        const QString missing = QDir::tempPath() + "/tarvik-no-such-folder/deeper";
        QVERIFY(!bitmap.saveImage(0, missing, 0));
        QVERIFY(!bitmap.saveImages(missing, 0));
        QVERIFY(!vector.saveImages(missing, 0));
        // The keys are still unsaved.
        QVERIFY(bitmap.frameModified.at(0));
        QVERIFY(vector.frameModified.at(0));
        // The key has its file name even though nothing could be written.
        QCOMPARE(bitmap.frameFilenames.at(0), QString("000.001.png"));
    }

    // Frame files are read only by plain name from the document's data folder.
    void srcConfinedToDataFolder_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("loads");
        QTest::newRow("in data folder") << "inside.png" << true;
        QTest::newRow("absolute") << "ABSOLUTE" << false;
        QTest::newRow("parent folder") << "../outside.png" << false;
        QTest::newRow("relative to working folder") << "outside.png" << false;
        QTest::newRow("sub folder") << "sub/inside.png" << false;
        QTest::newRow("folder") << "sub" << false;
    }

    void srcConfinedToDataFolder()
    {
        QFETCH(QString, src);
        QFETCH(bool, loads);
        Document doc;
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(doc.data() + "/inside.png"));
        QVERIFY(picture.save(doc.dir.path() + "/outside.png"));
        QDir(doc.data()).mkpath("sub");
        QVERIFY(picture.save(doc.data() + "/sub/inside.png"));
        // The table cannot know the temporary folder, so this marker is replaced by a real path
        // here.
        if (src == "ABSOLUTE")
            src = doc.dir.path() + "/outside.png";
        // The working folder is moved next to outside.png, so that the bare name would open a real
        // picture if it were resolved against that folder. It is restored before the comparisons,
        // because a failing one returns from the test at once.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(doc.dir.path());

        QDomDocument xml;
        QDomElement e = parse(xml, QString("<layer id='1' type='1' visibility='1'>"
                                           "<image frame='3' src='%1' topLeftX='2' topLeftY='1'/>"
                                           "</layer>").arg(src.toHtmlEscaped()));
        Object o;
        LayerBitmap layer(&o);
        layer.loadDomElement(e, doc.path());
        QDir::setCurrent(previous);
        // A refused file does not cost the key: frame 3 exists in every row, next to the layer's
        // own frame 1.
        QCOMPARE(layer.framePositions, QList<int>({1, 3}));
        const BitmapImage* b = layer.getBitmapImageAtFrame(3);
        // When the file is refused the offset 2, 1 is dropped as well, leaving an empty rectangle
        // at the origin.
        QCOMPARE(b->boundaries, loads ? QRect(2, 1, 4, 4) : QRect(0, 0, 0, 0));

        e.firstChildElement("image").removeAttribute("topLeftX");
        LayerVector vector(&o);
        // The vector layer gets the same names, none of which is a vector frame file, and must
        // still keep its key at frame 3.
        vector.loadDomElement(e, doc.path());
        QCOMPARE(vector.framePositions, QList<int>({1, 3}));
    }

    // A link in the data folder is neither read nor written through.
    void linksInDataFolder()
    {
        Document doc;
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        const QString outside = doc.dir.path() + "/outside.png";
        QVERIFY(picture.save(outside));
        // The link has exactly the name the layer reads and later writes, and it points to a valid
        // picture, so an empty key shows that it was refused and not that it was broken.
        QVERIFY(QFile::link(outside, doc.data() + "/001.001.png"));
        QDomDocument xml;
        QDomElement e = parse(xml, "<layer id='1' type='1'><image frame='1' src='001.001.png'/></layer>");
        Object o;
        LayerBitmap layer(&o);
        layer.loadDomElement(e, doc.path());
        QVERIFY(layer.getBitmapImageAtFrame(1)->boundaries.isEmpty());

        setBitmap(layer, 1, filled(&o, QRect(0, 0, 2, 2), Qt::blue));
        // Saving has to replace the link by a file of its own. The sizes tell the two apart: 2 by
        // 2 in the data folder, while the picture outside is still 4 by 4.
        QVERIFY(layer.saveImages(doc.data(), 0));
        QVERIFY(!QFileInfo(doc.data() + "/001.001.png").isSymLink());
        QCOMPARE(QImage(doc.data() + "/001.001.png").size(), QSize(2, 2));
        QCOMPARE(QImage(outside).size(), QSize(4, 4));

        LayerVector vector(&o);
        vector.id = 1;
        QVERIFY(QFile::link(outside, doc.data() + "/001.001.vec"));
        QVERIFY(vector.saveImages(doc.data(), 1));
        QVERIFY(!QFileInfo(doc.data() + "/001.001.vec").isSymLink());
        QCOMPARE(QImage(outside).size(), QSize(4, 4));
    }

    void framesBelowOneRefused()
    {
        QDomDocument xml;
        // Frames 0 and -4 are below the first valid frame, and a missing attribute reads as 0.
        // Just frame 2 is added to the key at 1 that the layer starts with. Its file does not
        // exist, which leaves the key empty but present.
        QDomElement e = parse(xml, "<layer type='1'><image frame='0' src='a.png'/>"
                                   "<image frame='-4' src='b.png'/><image src='c.png'/>"
                                   "<image frame='2' src='d.png'/></layer>");
        Object o;
        LayerBitmap bitmap(&o);
        bitmap.loadDomElement(e, "/nowhere/film.tvk");
        QCOMPARE(bitmap.framePositions, QList<int>({1, 2}));
        LayerVector vector(&o);
        vector.loadDomElement(e, "/nowhere/film.tvk");
        QCOMPARE(vector.framePositions, QList<int>({1, 2}));
    }

    // Two layers of a file with one id must not overwrite each other's files.
    void duplicateIdsKeepFilesApart()
    {
        Document doc;
        QDomDocument xml;
        QDomElement e = parse(xml, "<layer id='1' name='L' type='1' visibility='1'/>");
        Object o;
        LayerBitmap a(&o), b(&o);
        StackGuard guard{o};
        a.id = 1;
        b.id = 2;
        // Both layers have to be in the object's list, as that is where the second load can see
        // that id 1 is taken. The first keeps the id from the file and the second gets another
        // one.
        o.layers << &a << &b;
        a.loadDomElement(e, doc.path());
        b.loadDomElement(e, doc.path());
        QCOMPARE(a.id, 1);
        QVERIFY(b.id != a.id);
        setBitmap(a, 1, filled(&o, QRect(0, 0, 2, 2), Qt::red));
        setBitmap(b, 1, filled(&o, QRect(0, 0, 3, 3), Qt::blue));
        QVERIFY(a.saveImages(doc.data(), 0));
        QVERIFY(b.saveImages(doc.data(), 1));
        QVERIFY(a.frameFilenames.at(0) != b.frameFilenames.at(0));
        // The sizes differ, so each file is shown to hold its own layer's drawing.
        QCOMPARE(QImage(doc.data() + "/" + a.frameFilenames.at(0)).size(), QSize(2, 2));
        QCOMPARE(QImage(doc.data() + "/" + b.frameFilenames.at(0)).size(), QSize(3, 3));
    }

    void vectorRoundTrip()
    {
        Document doc;
        Object o;
        LayerVector layer(&o);
        layer.id = 2;
        layer.visible = false;
        layer.addImageAtFrame(4);
        layer.getVectorImageAtFrame(4)->curves.append(line(QPointF(1, 2), QPointF(30, 40), 3));
        QVERIFY(layer.saveImages(doc.data(), 1));
        QCOMPARE(layer.frameFilenames, QStringList({"002.001.vec", "002.004.vec"}));
        // Unlike an empty bitmap key, an empty vector key does get a file.
        QVERIFY(QFileInfo::exists(doc.data() + "/002.001.vec"));

        QDomDocument xml;
        QDomElement e = layer.createDomElement(xml);
        QCOMPARE(e.attribute("visibility"), QString("0"));
        QCOMPARE(e.attribute("type"), QString("2"));
        const QDomElement key = e.lastChildElement("image");
        QCOMPARE(key.attribute("frame"), QString("4"));
        QCOMPARE(key.attribute("src"), QString("002.004.vec"));
        // Vector points hold their own position, so the key needs no offset.
        QVERIFY(!key.hasAttribute("topLeftX"));

        Object o2;
        LayerVector read(&o2);
        read.loadDomElement(e, doc.path());
        QVERIFY(!read.visible);
        QCOMPARE(read.framePositions, QList<int>({1, 4}));
        QVERIFY(read.getVectorImageAtFrame(1)->curves.isEmpty());
        const VectorImage* v = read.getVectorImageAtFrame(4);
        QCOMPARE(v->curves.size(), 1);
        QCOMPARE(v->curves.at(0).getColourNumber(), 3);
        QCOMPARE(v->curves.at(0).getVertex(0), QPointF(30, 40));
        QCOMPARE(read.frameFilenames, layer.frameFilenames);
    }

    // The older form holds the frame inline; at frame 1 it fills the first key.
    void inlineVectorForm()
    {
        Object o;
        LayerVector source(&o);
        VectorImage* frame = source.getVectorImageAtFrame(1);
        frame->curves.append(line(QPointF(0, 0), QPointF(10, 0), 1));
        QDomDocument xml;
        QDomElement layerElement = xml.createElement("layer");
        layerElement.setAttribute("type", 2);
        // Both elements are made from the same frame and carry no src attribute, so the layer has
        // to read the curves from the element itself.
        for (int f : {1, 6}) {
            QDomElement image = frame->createDomElement(xml);
            image.setAttribute("frame", f);
            layerElement.appendChild(image);
        }
        LayerVector read(&o);
        // No frame file is involved, so the document path can be empty.
        read.loadDomElement(layerElement, QString());
        QCOMPARE(read.framePositions, QList<int>({1, 6}));
        // Exactly one curve: frame 1 fills the key that the new layer already has instead of
        // adding a second key there.
        QCOMPARE(read.getVectorImageAtFrame(1)->curves.size(), 1);
        QCOMPARE(read.getVectorImageAtFrame(6)->curves.size(), 1);
    }

    // Keys at one frame (file and inline forms) are not piled into one
    // frame: the last key of the file wins, as for the other layers.
    void repeatedFrameKeepsLastKey()
    {
        Document doc;
        Object o;
        LayerVector source(&o);
        source.getVectorImageAtFrame(1)->curves.append(line(QPointF(0, 0), QPointF(10, 0), 1));
        QVERIFY(source.saveImages(doc.data(), 1));
        const QString src = source.frameFilenames.at(0);

        QDomDocument xml;
        QDomElement layerElement = xml.createElement("layer");
        layerElement.setAttribute("type", 2);
        // All of these keys name the same one-curve file. If loading appended to the key already
        // at frame 3, it would end up with 500 curves instead of one.
        for (int i = 0; i < 500; ++i) {
            QDomElement key = xml.createElement("image");
            key.setAttribute("frame", 3);
            key.setAttribute("src", src);
            layerElement.appendChild(key);
        }
        QDomElement inlineKey = source.getVectorImageAtFrame(1)->createDomElement(xml);
        inlineKey.setAttribute("frame", 5);
        layerElement.appendChild(inlineKey);
        // The copy is needed because appending the same node again would move it, leaving a single
        // inline key at frame 5.
        layerElement.appendChild(inlineKey.cloneNode(true));

        LayerVector read(&o);
        read.loadDomElement(layerElement, doc.path());
        QCOMPARE(read.framePositions, QList<int>({1, 3, 5}));
        QCOMPARE(read.getVectorImageAtFrame(3)->curves.size(), 1);
        QCOMPARE(read.getVectorImageAtFrame(5)->curves.size(), 1);
    }

    // A raster is rendered once and reused until its frame, the view or the
    // size changes. A marker pixel written into the raster survives exactly
    // when no new rendering took place.
    void rasterCache()
    {
        Object o;
        // The curve uses colour number 0, so the palette needs an entry for it to be drawn with.
        o.palette.append(ColourRef(Qt::black, "black"));
        LayerVector layer(&o);
        layer.getVectorImageAtFrame(1)->curves.append(line(QPointF(10, 10), QPointF(50, 10), 0));
        const QSize size(64, 48);
        auto raster = [&](int frame, QSize s) {
            return layer.getLastImageAtFrame(frame, 0, s, false, false, 1.0, false, 0);
        };
        // The last pixel of the 64 by 48 raster lies far from the line at y = 10, so rendering
        // never paints it. The mark is opaque, which keeps its value unchanged in the
        // premultiplied format.
        auto mark = [](QImage* image) { image->setPixel(63, 47, qRgba(1, 2, 3, 255)); };
        auto marked = [](QImage* image) { return image->pixel(63, 47) == qRgba(1, 2, 3, 255); };

        QImage* first = raster(1, size);
        QVERIFY(first);
        QCOMPARE(first->size(), size);
        QCOMPARE(first->format(), QImage::Format_ARGB32_Premultiplied);
        // Rendering clears the frame's modified flag; that flag is what later requests check
        // before they reuse the raster.
        QVERIFY(!layer.getVectorImageAtFrame(1)->isModified());
        QVERIFY(qAlpha(first->pixel(30, 10)) > 0);
        mark(first);
        // Frame 3 has no key and shows the one at frame 1, so it gets the same raster back.
        QCOMPARE(raster(3, size), first);
        QVERIFY(marked(first));

        // Frame 2 is likewise resolved to the key at frame 1. The object is marked as modified
        // too.
        layer.setModified(2, true);
        QVERIFY(layer.getVectorImageAtFrame(1)->isModified());
        QVERIFY(o.modified);
        QVERIFY(!marked(raster(1, size)));

        mark(first);
        // The view is part of the drawing: the line moves from y = 10 to y = 15, so pixel 30, 15
        // is now covered.
        layer.setView(QTransform::fromTranslate(5, 5));
        QImage* moved = raster(1, size);
        QVERIFY(!marked(moved));
        QVERIFY(qAlpha(moved->pixel(30, 15)) > 0);

        mark(moved);
        // A change made directly on the frame, without going through the layer, must also cause a
        // new rendering.
        layer.getVectorImageAtFrame(1)->modification();
        QVERIFY(!marked(raster(1, size)));

        QImage* bigger = raster(1, QSize(80, 60));
        QCOMPARE(bigger->size(), QSize(80, 60));
        // Index 1 is past the only key, index -1 is before it, offset 1 asks for a next key that
        // does not exist, and frame 0 comes before the first key. All four give null.
        QVERIFY(!layer.getImageAtIndex(1, size, false, false, 1.0, false, 0));
        QVERIFY(!layer.getImageAtIndex(-1, size, false, false, 1.0, false, 0));
        QVERIFY(!layer.getLastImageAtFrame(1, 1, size, false, false, 1.0, false, 0));
        QVERIFY(!raster(0, size));
        // An empty size is different: the key exists, so an image comes back, but its width is 0.
        QVERIFY(!layer.getImageAtIndex(0, QSize(0, 0), false, false, 1.0, false, 0)->width());
    }

    void modifiedFlags()
    {
        Object o;
        LayerVector layer(&o);
        layer.addImageAtFrame(5);
        layer.setModified(false);
        for (VectorImage* v : layer.vectorImages)
            QVERIFY(!v->isModified());
        // No key is shown at frame 0, so neither a frame nor the object may be marked.
        layer.setModified(0, true);
        QVERIFY(!o.modified);
        QVERIFY(!layer.getVectorImageAtFrame(1)->isModified());
        // Frame 7 shows the key at 5, so that key alone is marked, both in its frame and in the
        // layer's list.
        layer.setModified(7, true);
        QVERIFY(layer.getVectorImageAtFrame(5)->isModified());
        QVERIFY(!layer.getVectorImageAtFrame(1)->isModified());
        QCOMPARE(layer.frameModified, QList<bool>({false, true}));
        // Without a frame number the call applies to all keys of the layer.
        layer.setModified(true);
        QVERIFY(layer.getVectorImageAtFrame(1)->isModified());
    }

    void colours()
    {
        Object o;
        LayerVector layer(&o);
        layer.addImageAtFrame(2);
        layer.getVectorImageAtFrame(1)->curves.append(line(QPointF(0, 0), QPointF(1, 1), 2));
        layer.getVectorImageAtFrame(2)->curves.append(line(QPointF(0, 0), QPointF(1, 1), 5));
        QVERIFY(layer.usesColour(2));
        QVERIFY(layer.usesColour(5));
        QVERIFY(!layer.usesColour(3));
        // Curves store palette positions, so the numbers above the removed one move down: 5
        // becomes 4, while 2 stays.
        layer.removeColour(3);
        QCOMPARE(layer.getVectorImageAtFrame(1)->curves.at(0).getColourNumber(), 2);
        QCOMPARE(layer.getVectorImageAtFrame(2)->curves.at(0).getColourNumber(), 4);
    }
};

QTEST_MAIN(TestLayerBitmapVector)
#include "tst_layerbitmapvector.moc"
