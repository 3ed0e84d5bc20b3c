/*
 * Tests what Object paints and exports: composited frames, numbered image sequences, exposure
 * sheets, single images and movies made through ffmpeg. The documents are mostly built from keys
 * that hold a plain rectangle, often in a colour derived from the frame number, so a pixel read
 * back from a written file tells which frame it shows. Files go into one temporary directory
 * shared by the tests. The movie cases run a real ffmpeg or a shell script found through PATH in
 * its place, and cleanup restores PATH after each test.
 */
#include <QtTest>

#include <QCryptographicHash>
#include <QImageReader>

#include "../platform/ffmpegstandin.h"
#include "bezierarea.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layersound.h"
#include "layervector.h"
#include "imageencoding.h"
#include "object.h"
#include "rectmap.h"
#include "vectorimage.h"
#include "wavfile.h"

namespace {

const QImage::Format premultiplied = QImage::Format_ARGB32_Premultiplied;

LayerBitmap* addBitmap(Object& o)
{
    // A new layer goes on top, so it is found at the last index. The document owns it, and the
    // pointer is good only while the document lives.
    o.addNewBitmapLayer();
    return static_cast<LayerBitmap*>(o.getLayer(o.getLayerCount() - 1));
}

// Puts a key at `frame` holding a rectangle of one colour.
void paintKey(LayerBitmap* layer, int frame, QRect rect, QColor colour)
{
    // A new layer already has a key at frame 1, so a key is added only where there is none. Its
    // image is then replaced as a whole, not painted over.
    if (layer->getIndexAtFrame(frame) < 0)
        layer->addImageAtFrame(frame);
    *layer->getBitmapImageAtFrame(frame) = BitmapImage(layer->object, rect, colour);
}

QImage render(Object& o, int frame, QSize size, bool background = false)
{
    QImage image(size, premultiplied);
    image.fill(Qt::transparent);
    // No view is set on the painter, so document coordinates are pixel coordinates and the tests
    // can name pixels directly.
    QPainter painter(&image);
    o.paintImage(painter, frame, background, 1.0, true, 2);
    painter.end();
    return image;
}

QColor colourAt(const QString& path, QPoint p)
{
    return QImage(path).pixelColor(p);
}

bool near(QColor a, QColor b, int tolerance = 24)
{
    // The default tolerance leaves room for JPEG losses. Some tests that read PNG files pass a
    // smaller one or compare exactly.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty digest, so convertedSequence counts the files
    // before it compares any.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

QColor frameColour(int frame)
{
    // The hue steps by 37 degrees and wraps at 360: frame 1 has 37 and frame 10 has 370 - 360 =
    // 10. As 37 and 360 share no factor, the first 360 frames all differ in hue.
    return QColor::fromHsv((frame * 37) % 360, 255, 255);
}

// A document of one bitmap layer whose frames 1..n each show their own colour.
void colourFrames(Object& o, int frames, QRect rect)
{
    LayerBitmap* layer = addBitmap(o);
    for (int f = 1; f <= frames; ++f)
        paintKey(layer, f, rect, frameColour(f));
}

} // namespace

class TestObjectExports : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // PATH as it was at the start, kept so that cleanup can put it back after a test has replaced
    // it.
    QByteArray path;
    int folders = 0;

    QString freshFolder()
    {
        // The counter gives every call a new, empty folder, which the tests need when they compare
        // the complete list of files in it.
        const QString f = dir.filePath(QString("out%1").arg(++folders));
        QDir().mkpath(f);
        return f;
    }

    void standIn(const QByteArray& script)
    {
        QVERIFY(installFfmpegStandIn(freshFolder(), script, path));
    }

    // A document with four coloured frames and, when asked, a sound key at frame 2.
    void movieDocument(Object& o, bool withSound)
    {
        // The rectangle lies around the origin. movieWithSound shifts it by (32, 24), so that it
        // covers the whole 64 x 48 picture.
        colourFrames(o, 4, QRect(-40, -30, 80, 60));
        if (!withSound)
            return;
        const QString wav = dir.filePath("voice.wav");
        // One second of interleaved stereo: 44100 pairs with 1000 on the left and -1000 on the
        // right.
        std::vector<qint16> tone(2 * 44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = qint16(i % 2 ? -1000 : 1000);
        QVERIFY(WavFile::write(wav, tone.data(), 44100));
        o.addNewSoundLayer();
        auto* sound = static_cast<LayerSound*>(o.getLayer(o.getLayerCount() - 1));
        sound->loadSoundAtFrame(wav, 2);
        QVERIFY(sound->soundIsNotNull(0));
    }

    QString ffprobe(const QString& file, const QStringList& entries)
    {
        QProcess p;
        // -count_frames makes ffprobe read the streams through and count what it finds, and
        // csv=p=0 prints the bare values without a section name.
        p.start("ffprobe", QStringList{"-v", "error", "-count_frames", "-show_entries",
                                       entries.join(','), "-of", "csv=p=0", file});
        p.waitForFinished(120000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        // The curve opacity is set in the settings: keep clear of the user's.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName("Tarvik");
        path = qgetenv("PATH");
        QVERIFY(dir.isValid());
    }

    void cleanup()
    {
        // Runs after each test and each data row. Some of them replace PATH or store a curve
        // opacity, which would change what the following ones find or draw.
        qputenv("PATH", path);
        QSettings("Tarvik", "Tarvik").remove("curveOpacity");
    }

    // --- compositing ---

    void layersBottomUpHiddenSkipped()
    {
        Object o;
        LayerBitmap* bottom = addBitmap(o);
        LayerBitmap* top = addBitmap(o);
        paintKey(bottom, 1, QRect(0, 0, 20, 20), Qt::red);
        paintKey(top, 1, QRect(5, 5, 10, 10), Qt::blue);
        o.addNewSoundLayer();
        o.addNewCameraLayer();

        // The sound and camera layers paint nothing, so the pixel outside both squares stays zero,
        // fully transparent.
        QImage image = render(o, 1, QSize(30, 30));
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::blue));
        QCOMPARE(image.pixel(25, 25), 0u);

        top->visible = false;
        image = render(o, 1, QSize(30, 30));
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::red));

        top->visible = true;
        // Moving the blue layer to index 0 puts it under the red square, which covers it
        // completely.
        o.moveLayer(1, 0);
        image = render(o, 1, QSize(30, 30));
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::red));
    }

    void keyShownAtFrameAndBackground()
    {
        Object o;
        LayerBitmap* layer = addBitmap(o);
        paintKey(layer, 1, QRect(0, 0, 10, 10), Qt::red);
        paintKey(layer, 5, QRect(0, 0, 10, 10), Qt::blue);
        LayerBitmap* later = addBitmap(o);
        paintKey(later, 4, QRect(0, 0, 5, 5), Qt::green);

        // A layer shows its latest key at or before the frame. At frame 9 the pixel (7, 7) lies
        // outside the 5 x 5 green square, so the blue key of frame 5 is seen there.
        QCOMPARE(render(o, 3, QSize(20, 20)).pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(render(o, 4, QSize(20, 20)).pixelColor(2, 2), QColor(Qt::green));
        QCOMPARE(render(o, 9, QSize(20, 20)).pixelColor(7, 7), QColor(Qt::blue));
        // Before its first key a layer adds nothing.
        QCOMPARE(render(o, 0, QSize(20, 20)).pixel(2, 2), 0u);
        const QImage white = render(o, 3, QSize(20, 20), true);
        QCOMPARE(white.pixelColor(15, 15), QColor(Qt::white));
        QCOMPARE(white.pixelColor(2, 2), QColor(Qt::red));
    }

    void vectorCurvesAtStoredOpacity()
    {
        Object o;
        o.palette.append(ColourRef(QColor(0, 0, 0), "black"));
        o.addNewVectorLayer();
        auto* layer = static_cast<LayerVector*>(o.getLayer(0));
        BezierCurve curve(QList<QPointF>{QPointF(0, 20), QPointF(40, 20)});
        curve.setWidth(8);
        curve.setColourNumber(0);
        layer->getVectorImageAtFrame(1)->curves.append(curve);

        const QString full = dir.filePath("full.png");
        QVERIFY(o.exportIm(1, 1, QTransform(), QSize(40, 40), full, true, 2));
        QVERIFY(QImage(full).pixelColor(20, 20).red() < 10);

        QSettings("Tarvik", "Tarvik").setValue("curveOpacity", 30);
        const QString faint = dir.filePath("faint.png");
        QVERIFY(o.exportIm(1, 1, QTransform(), QSize(40, 40), faint, true, 2));
        // The stored 30 lets 30 percent of the white background through the black curve: 255 * 0.3
        // = 76.5, hence a grey of 77. The export before it, with nothing stored, gave plain black,
        // so the setting is picked up between two exports.
        QVERIFY(near(QImage(faint).pixelColor(20, 20), QColor(77, 77, 77), 4));
        QCOMPARE(QImage(faint).pixelColor(20, 35), QColor(Qt::white));
    }

    void cameraFramesSequence()
    {
        Object o;
        addBitmap(o);
        paintKey(static_cast<LayerBitmap*>(o.getLayer(0)), 1, QRect(-50, -50, 100, 100), Qt::red);
        o.addNewCameraLayer();
        auto* camera = static_cast<LayerCamera*>(o.getLayer(1));
        camera->loadImageAtFrame(11, QTransform::fromTranslate(100, 0));

        const QString folder = freshFolder();
        // The camera's view replaces the one passed in.
        QVERIFY(o.exportFrames(1, 11, QTransform::fromScale(5, 5), camera, QSize(64, 48),
                               folder + "/cam", "PNG", -1, false, true, 2, nullptr, 0));
        // 640 x 480 onto 64 x 48: the square covers (27, 19) to (37, 29) at frame 1.
        const auto at = [&](int frame, int x) {
            return colourAt(folder + QString("/cam%1.png").arg(frame, 4, 10, QChar('0')), QPoint(x, 24));
        };
        QCOMPARE(at(1, 32), QColor(Qt::red));
        QCOMPARE(at(1, 40).alpha(), 0);
        // Frame 6 is halfway between the camera keys at 1 and 11, so the view has moved by 50
        // units, which is 5 output pixels, and the square spans 32 to 42. At frame 11 it has moved
        // by 10 pixels and spans 37 to 47.
        QCOMPARE(at(6, 40), QColor(Qt::red));
        QCOMPARE(at(6, 30).alpha(), 0);
        QCOMPARE(at(11, 45), QColor(Qt::red));
        QCOMPARE(at(11, 35).alpha(), 0);

        // Any other current layer: the view passed in.
        QVERIFY(o.exportFrames(1, 1, QTransform::fromTranslate(100, 0), o.getLayer(0), QSize(64, 48),
                               folder + "/plain", "PNG", -1, false, true, 2, nullptr, 0));
        // No camera rectangle is scaled onto the output here. The shift of 100 counts in output
        // pixels, so the square begins at x = 50, between the two points tested.
        QCOMPARE(colourAt(folder + "/plain0001.png", QPoint(55, 24)), QColor(Qt::red));
        QCOMPARE(colourAt(folder + "/plain0001.png", QPoint(45, 24)).alpha(), 0);
    }

    // --- sequences ---

    // Frames are composed on the writer's threads from copies of what they
    // show: each file holds exactly the document's own painting of its frame
    // (held keys, a hidden layer, a filled area, a camera that moves).
    void framesComposedOnWorkersAreTheDocumentsPainting()
    {
        Object o;
        // The palette is loaded by itself, as defaultInitialisation does not run here and the
        // curves and the area refer to colours 1, 5 and 11.
        o.loadDefaultPalette();
        LayerBitmap* bitmap = addBitmap(o);
        paintKey(bitmap, 1, QRect(-30, -20, 40, 30), Qt::red);
        paintKey(bitmap, 3, QRect(-10, -10, 50, 40), QColor(0, 0, 255, 120));
        LayerBitmap* hidden = addBitmap(o);
        paintKey(hidden, 1, QRect(-60, -60, 120, 120), Qt::green);
        hidden->visible = false;
        o.addNewVectorLayer();
        auto* vector = static_cast<LayerVector*>(o.getLayer(2));
        VectorImage* image = vector->getVectorImageAtFrame(1);
        BezierCurve outline(QList<QPointF>{QPointF(-40, -30), QPointF(30, -35), QPointF(35, 25), QPointF(-40, -30)});
        outline.setColourNumber(11);
        outline.setWidth(3);
        image->curves.append(outline);
        // The outline ends on the point where it began, so its vertices -1 to 2 close the loop
        // around the filled area.
        image->areas.append(BezierArea({VertexRef(0, -1), VertexRef(0, 0), VertexRef(0, 1), VertexRef(0, 2)}, 5));
        vector->addImageAtFrame(4);
        BezierCurve stroke(QList<QPointF>{QPointF(-50, 20), QPointF(0, -10), QPointF(50, 20)});
        stroke.setColourNumber(1);
        vector->getVectorImageAtFrame(4)->curves.append(stroke);
        o.addNewCameraLayer();
        auto* camera = static_cast<LayerCamera*>(o.getLayer(3));
        camera->loadImageAtFrame(5, QTransform::fromTranslate(20, 10).rotate(15));

        const QSize size(120, 90);
        const QString folder = freshFolder();
        // Six frames take in every case: bitmap keys at 1 and 3, vector keys at 1 and 4, the
        // camera between its keys at 2 to 4, and all of them held after their last key at 6.
        QVERIFY(o.exportFrames(1, 6, QTransform(), camera, size, folder + "/seq", "PNG", -1, false, true, 2,
                               nullptr, 0));
        for (int frame = 1; frame <= 6; ++frame) {
            QImage reference(size, premultiplied);
            reference.fill(Qt::transparent);
            QPainter painter(&reference);
            // The camera's view applies first, then the mapping of its rectangle onto the output.
            // With the factors swapped, the shift by (20, 10) would be taken in output pixels.
            painter.setWorldTransform(camera->getViewAtFrame(frame)
                                      * rectMap(QRectF(camera->getViewRect()), QRectF(QPointF(0, 0), QSizeF(size))));
            o.paintImage(painter, frame, false, 1.0, true, 2);
            painter.end();
            QByteArray expected;
            // The reference goes through the encoder with the same format and quality as the
            // export, which is what makes a comparison byte by byte possible.
            QVERIFY(encodeImage(reference, "PNG", -1, expected));
            QFile file(folder + QString("/seq%1.png").arg(frame, 4, 10, QChar('0')));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == expected, qPrintable(QString("frame %1").arg(frame)));
        }
    }

    // The extension follows the format, in lower case, and replaces an image extension already in
    // the name, with the four-digit frame number before it: anim.png written as TIF becomes
    // anim0001.tif.
    void sequenceNamesAndFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QByteArray>("readAs");
        QTest::newRow("jpeg onto .JPG") << "anim.JPG" << QByteArray("jpeg") << "anim0001.jpg" << QByteArray("jpeg");
        QTest::newRow("png") << "anim.png" << QByteArray("PNG") << "anim0001.png" << QByteArray("png");
        QTest::newRow("TIF") << "shot" << QByteArray("TIF") << "shot0001.tif" << QByteArray("tiff");
        QTest::newRow("TIF onto .png") << "anim.png" << QByteArray("TIF") << "anim0001.tif" << QByteArray("tiff");
        QTest::newRow("BMP") << "anim.bmp" << QByteArray("BMP") << "anim0001.bmp" << QByteArray("bmp");
    }

    void sequenceNamesAndFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QString, first);
        QFETCH(QByteArray, readAs);
        Object o;
        colourFrames(o, 2, QRect(0, 0, 8, 8));
        const QString folder = freshFolder();
        QVERIFY(o.exportFrames(1, 2, QTransform(), nullptr, QSize(16, 16), folder + "/" + name,
                               format.constData(), -1, false, true, 2, nullptr, 0));
        QDir d(folder);
        QString second = first;
        second.replace("0001", "0002");
        QCOMPARE(d.entryList(QDir::Files), (QStringList{first, second}));
        QImageReader reader(folder + "/" + first);
        QCOMPARE(reader.format(), readAs);
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(16, 16));
        // The drawing covers 8 x 8 of the 16 x 16 pixels, so (2, 2) is inside it and (13, 13) is
        // background.
        QVERIFY(near(image.pixelColor(2, 2), frameColour(1)));
        // JPEG has no transparency: the frame gets a white background.
        if (format == "jpeg")
            QVERIFY(near(image.pixelColor(13, 13), QColor(Qt::white)));
    }

    void sequenceNumbersFrames()
    {
        Object o;
        colourFrames(o, 1, QRect(0, 0, 4, 4));
        const QString folder = freshFolder();
        QVERIFY(o.exportFrames(9999, 10000, QTransform(), nullptr, QSize(4, 4), folder + "/a",
                               "PNG", -1, false, true, 2, nullptr, 0));
        // Four digits are the least, not the most, so frame 10000 takes five. The folder is listed
        // by name, which puts 10000 before 9999. Both frames show the key held from frame 1.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"a10000.png", "a9999.png"}));
    }

    void unwritableFilesFail()
    {
        Object o;
        colourFrames(o, 2, QRect(0, 0, 4, 4));
        // These folders do not exist and the exporters do not create them, so each of the four has
        // to report the failure through its return value.
        const QString missing = dir.filePath("no/such/folder/x");
        QVERIFY(!o.exportFrames(1, 2, QTransform(), nullptr, QSize(4, 4), missing, "PNG", -1,
                                false, true, 2, nullptr, 0));
        QVERIFY(!o.exportFrames1(1, 2, QTransform(), nullptr, QSize(4, 4), missing, "PNG", -1,
                                 false, true, 2, nullptr, 0, 12, 24));
        QVERIFY(!o.exportX(1, 2, QTransform(), QSize(4, 4), missing, true, 2));
        QVERIFY(!o.exportIm(1, 2, QTransform(), QSize(4, 4), missing + ".png", true, 2));
        // A format the image writer does not have.
        const QString folder = freshFolder();
        QVERIFY(!o.exportFrames(1, 2, QTransform(), nullptr, QSize(4, 4), folder + "/x", "NOPE",
                                -1, false, true, 2, nullptr, 0));
        // exportIm takes the format from the file's extension, whereas exportFrames is told it in
        // an argument.
        QVERIFY(!o.exportIm(1, 2, QTransform(), QSize(4, 4), folder + "/x.nope", true, 2));
    }

    // The expected copies follow a running total of exportFps / fps files per frame, rounded up.
    // From 12 to 30 that is 2.5 a frame: totals of 3, 5, 8 and 10, so copies of 3, 2, 3 and 2.
    // From 12 to 25 twelve frames make 25 files, and the extra one falls on the first frame
    // exported, even when that is frame 3. A lower export rate drops no frames.
    void convertedSequence_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("exportFps");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("copies");
        QTest::newRow("12 to 24") << 12 << 24 << 1 << 3 << QList<int>{2, 2, 2};
        QTest::newRow("12 to 30") << 12 << 30 << 1 << 4 << QList<int>{3, 2, 3, 2};
        QTest::newRow("12 to 25, from frame 3") << 12 << 25 << 3 << 14
                                                << QList<int>{3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
        QTest::newRow("equal") << 12 << 12 << 1 << 3 << QList<int>{1, 1, 1};
        QTest::newRow("lower") << 24 << 12 << 1 << 3 << QList<int>{1, 1, 1};
    }

    void convertedSequence()
    {
        QFETCH(int, fps);
        QFETCH(int, exportFps);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QList<int>, copies);
        Object o;
        colourFrames(o, end, QRect(0, 0, 8, 8));
        const QString folder = freshFolder();
        QVERIFY(o.exportFrames1(start, end, QTransform(), nullptr, QSize(8, 8), folder + "/tmp",
                                "png", 100, true, true, 2, nullptr, 50, fps, exportFps));
        const int total = std::accumulate(copies.begin(), copies.end(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), total);
        // Numbered from 0001 in writing order; a frame's copies are the same file.
        int file = 0;
        // file counts the files already checked, so file + 1 is the first copy of frame start + i.
        // That copy is checked by colour, and all copies of the frame against it by digest.
        for (int i = 0; i < copies.size(); ++i) {
            const QString firstOfFrame = folder + QString("/tmp%1.png").arg(file + 1, 4, 10, QChar('0'));
            QVERIFY(near(colourAt(firstOfFrame, QPoint(4, 4)), frameColour(start + i), 2));
            for (int c = 0; c < copies.at(i); ++c) {
                ++file;
                QCOMPARE(digest(folder + QString("/tmp%1.png").arg(file, 4, 10, QChar('0'))),
                         digest(firstOfFrame));
            }
        }
    }

    // --- exposure sheet ---

    void exposureSheetPages()
    {
        Object o;
        colourFrames(o, 31, QRect(0, 0, 64, 48));
        const QString folder = freshFolder();
        // A page holds 15 frames, so 31 need three pages: 1 to 15, 16 to 30, and 31 alone. Pages
        // are numbered from 0 without padding, and the extension comes out in lower case.
        QVERIFY(o.exportX(1, 31, QTransform(), QSize(64, 48), folder + "/sheet.JPG", true, 2));
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"sheet0.jpg", "sheet1.jpg", "sheet2.jpg"}));
        QImageReader reader(folder + "/sheet1.jpg");
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage page1 = reader.read();
        QCOMPARE(page1.size(), QSize(2300, 3400));
        // Frame 16 in the first cell, frame 30 in the last (third column, fifth row).
        QVERIFY(near(page1.pixelColor(30 + 320, 50 + 240), frameColour(16)));
        // Cells repeat every 800 pixels across and 680 down. The first picture starts at (30, 50)
        // and measures 640 x 480, so adding (320, 240) hits its middle. Cells fill row by row:
        // frame 23 has index 7 on its page, 2 rows of 3 and 1 more, which puts it in the second
        // column of the third row.
        QVERIFY(near(page1.pixelColor(800 * 2 + 30 + 320, 680 * 4 + 50 + 240), frameColour(30)));
        QVERIFY(near(page1.pixelColor(800 + 30 + 320, 680 * 2 + 50 + 240), frameColour(23)));
        const QImage page2(folder + "/sheet2.jpg");
        QVERIFY(near(page2.pixelColor(30 + 320, 50 + 240), frameColour(31)));
        // Frame 31 is the last one, so the second cell of this page stays blank.
        QVERIFY(near(page2.pixelColor(830 + 320, 50 + 240), QColor(Qt::white)));
        // Cell outlines are drawn in black.
        QVERIFY(page2.pixelColor(30 + 320, 50).value() < 128);
        QVERIFY(page2.pixelColor(30, 50 + 240).value() < 128);
    }

    void exposureSheetHonoursStart()
    {
        Object o;
        colourFrames(o, 20, QRect(0, 0, 64, 48));
        const QString folder = freshFolder();
        // Frames 5 to 20 are sixteen, one more than a page holds: the first page begins with 5 and
        // its last cell shows 19, which leaves 20 for the second page.
        QVERIFY(o.exportX(5, 20, QTransform(), QSize(64, 48), folder + "/x", true, 2));
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"x0.jpg", "x1.jpg"}));
        const QImage page0(folder + "/x0.jpg");
        QVERIFY(near(page0.pixelColor(350, 290), frameColour(5)));
        QVERIFY(near(page0.pixelColor(800 * 2 + 350, 680 * 4 + 290), frameColour(19)));
        const QImage page1(folder + "/x1.jpg");
        QVERIFY(near(page1.pixelColor(350, 290), frameColour(20)));
    }

    void exposureSheetCellsHoldTheirFrames()
    {
        // A drawing larger than the exported area stays inside its cell.
        Object o;
        o.palette.append(ColourRef(QColor(0, 0, 255), "blue"));
        colourFrames(o, 1, QRect(-1000, -1000, 3000, 3000));
        o.addNewVectorLayer();
        auto* layer = static_cast<LayerVector*>(o.getLayer(1));
        BezierCurve curve(QList<QPointF>{QPointF(-500, 24), QPointF(500, 24)});
        curve.setWidth(6);
        layer->getVectorImageAtFrame(1)->curves.append(curve);
        const QString folder = freshFolder();
        QVERIFY(o.exportX(1, 1, QTransform(), QSize(64, 48), folder + "/s", true, 2));
        const QImage page(folder + "/s0.jpg");
        // The cell spans 30 to 670 across and 50 to 530 down, ten times the exported size, so the
        // curve at y = 24 runs along 50 + 240 = 290. (100, 100) is away from it and shows the
        // bitmap.
        QVERIFY(near(page.pixelColor(100, 100), frameColour(1)));
        QVERIFY(near(page.pixelColor(350, 290), QColor(Qt::blue), 40));
        // These points lie right of the cell, below it, in the corner of the page and in the
        // unused third column. Without clipping, the enlarged rectangle would cover them all.
        for (QPoint margin : {QPoint(740, 290), QPoint(350, 600), QPoint(10, 10), QPoint(2000, 290)})
            QVERIFY2(near(page.pixelColor(margin), QColor(Qt::white)),
                     qPrintable(QString("%1,%2").arg(margin.x()).arg(margin.y())));
    }

    // --- single image, Flash ---

    void singleImage()
    {
        Object o;
        colourFrames(o, 3, QRect(0, 0, 8, 8));
        const QString folder = freshFolder();
        // Only the first frame of the range is written, here frame 2. The view doubles the 8 x 8
        // square to 16 x 16, so (14, 14) is inside it and (20, 20) on the white background.
        QVERIFY(o.exportIm(2, 3, QTransform::fromScale(2, 2), QSize(32, 32), folder + "/shot.jpg", true, 2));
        QImageReader reader(folder + "/shot.jpg");
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        QVERIFY(near(image.pixelColor(14, 14), frameColour(2)));
        QVERIFY(near(image.pixelColor(20, 20), QColor(Qt::white)));
        QVERIFY(o.exportIm(3, 3, QTransform(), QSize(32, 32), folder + "/shot.png", true, 2));
        QCOMPARE(QImage(folder + "/shot.png").pixelColor(20, 20), QColor(Qt::white));
    }

    void flashWritesNothing()
    {
        Object o;
        colourFrames(o, 2, QRect(0, 0, 8, 8));
        const QString folder = freshFolder();
        QVERIFY(!o.exportFlash(1, 2, QTransform(), QSize(8, 8), folder + "/anim", 12, 5));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // --- movies ---

    void movieWithSound()
    {
        if (!haveFfmpeg())
            QSKIP("ffmpeg is not installed");
        Object o;
        movieDocument(o, true);
        const QString folder = freshFolder();
        // A name that does not end in .avi gets that ending added, so movie.mp4 becomes
        // movie.mp4.avi. Four frames at 12 fps exported at 24 are shown twice each, which makes
        // eight.
        QVERIFY(o.exportMovie(1, 4, QTransform::fromTranslate(32, 24), nullptr, QSize(64, 48),
                              folder + "/movie.mp4", 12, 24, "AUTO"));
        const QString movie = folder + "/movie.mp4.avi";
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"movie.mp4.avi"});
        const QStringList streams = ffprobe(movie, {"stream=codec_type,codec_name"}).split('\n');
        QCOMPARE(streams.size(), 2);
        // ffprobe prints the fields in its own order, the codec's name before its type, not in the
        // order asked for.
        QVERIFY2(streams.contains("msmpeg4v3,video"), qPrintable(streams.join(' ')));
        QVERIFY2(streams.filter(QRegularExpression(",audio$")).size() == 1, qPrintable(streams.join(' ')));
        QCOMPARE(ffprobe(movie, {"stream=nb_read_frames", "-select_streams", "v"}).section('\n', 0, 0), QString("8"));
    }

    void movieWithoutSound()
    {
        if (!haveFfmpeg())
            QSKIP("ffmpeg is not installed");
        Object o;
        movieDocument(o, false);
        const QString folder = freshFolder();
        // The ending is recognised in capitals too, so the name is kept and no second one is
        // added.
        QVERIFY(o.exportMovie(1, 3, QTransform(), nullptr, QSize(64, 48), folder + "/clip.AVI", 12, 12, "AUTO"));
        QCOMPARE(ffprobe(folder + "/clip.AVI", {"stream=codec_type"}), QString("video"));
    }

    // The rows fail at different stages: ffmpeg cannot be started, every run fails, only the sound
    // conversion fails, or the run reports success and writes nothing. In the conversion row the
    // script exits with 1 only when its arguments contain pcm_s16le and otherwise writes the
    // output file, so the video step by itself would succeed.
    void movieFailuresKeepExistingFile_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no ffmpeg at all
        QTest::addColumn<bool>("withSound");
        QTest::newRow("no ffmpeg") << QByteArray() << true;
        QTest::newRow("no ffmpeg, no sound") << QByteArray() << false;
        QTest::newRow("ffmpeg fails") << QByteArray("echo 'Invalid argument' >&2\nexit 1\n") << false;
        QTest::newRow("sound conversion fails")
            << QByteArray("case \"$*\" in *pcm_s16le*) exit 1;; esac\nfor last in \"$@\"; do :; done\necho new > \"$last\"\n")
            << true;
        QTest::newRow("exit 0 without a movie") << QByteArray("echo done >&2\n") << false;
    }

    void movieFailuresKeepExistingFile()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, withSound);
        // With an empty folder as PATH there is no ffmpeg to find. Otherwise the script is
        // installed in its place.
        if (script.isEmpty())
            qputenv("PATH", QFile::encodeName(freshFolder()));
        else
            standIn(script);
        Object o;
        movieDocument(o, withSound);
        const QString folder = freshFolder();
        const QString movie = folder + "/movie.avi";
        {
            // The inner block closes the file, so its content is written out before the export
            // starts.
            QFile old(movie);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the movie made yesterday");
        }
        QVERIFY(!o.exportMovie(1, 3, QTransform(), nullptr, QSize(16, 16), movie, 12, 12, "AUTO"));
        QFile old(movie);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the movie made yesterday"));
        // A failed export must leave nothing of its own beside the old movie either.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"movie.avi"});
    }

    void movieCommandsAndTrack()
    {
        // A stand-in records every command, answers the conversion with a WAV
        // that carries a LIST chunk (as ffmpeg 5 writes without +bitexact), and
        // keeps the mixed track it is given.
        const QString log = dir.filePath("calls.txt");
        const QString seen = dir.filePath("seen.wav");
        const QString converted = dir.filePath("converted.wav");
        {
            // A hundred stereo pairs, 300 on the left and -300 on the right: short enough for both
            // the start and the end of the sound to be found in the mixed track.
            std::vector<qint16> s(2 * 100, 0);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = qint16(i % 2 ? -300 : 300);
            QByteArray body(reinterpret_cast<const char*>(s.data()), int(s.size() * 2));
            // The explicit length keeps the zero bytes, at the first of which a plain literal
            // would end. The 26 bytes are INFO, ISFT, a 4-byte size and 14 bytes of text, and they
            // match the chunk size 0x1a given below.
            QByteArray list = QByteArray("INFOISFT\x0e\0\0\0Lavf59.27.100\0", 26);
            QByteArray wav = WavFile::header(quint32(body.size()));
            // The extra chunk goes between the first 36 bytes and the data chunk, so the samples
            // no longer start at byte 44. The mix comes out right only if the data chunk is looked
            // for rather than assumed at a fixed place.
            QByteArray withList = wav.left(36) + "LIST" + QByteArray("\x1a\0\0\0", 4) + list + wav.mid(36) + body;
            QFile f(converted);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(withList);
        }
        // The script takes the last argument as the output file, as ffmpeg does. In the video step
        // it remembers the argument after each -i, which leaves the last input, and copies that
        // away when it is a WAV, because the temporary folder holding it is gone after the export.
        standIn(QByteArray("echo '--call' >> '") + log.toUtf8() + "'\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toUtf8() + "'; done\n"
                "for last in \"$@\"; do :; done\n"
                "case \"$*\" in\n"
                "*pcm_s16le*) cp '" + converted.toUtf8() + "' \"$last\" ;;\n"
                "*msmpeg4*) prev=; for a in \"$@\"; do if [ \"$prev\" = -i ]; then track=\"$a\"; fi; prev=\"$a\"; done\n"
                "  case \"$track\" in *.wav) cp \"$track\" '" + seen.toUtf8() + "' ;; esac\n"
                "  echo fake > \"$last\" ;;\n"
                "esac\n");
        Object o;
        movieDocument(o, true);
        const QString folder = freshFolder();
        QVERIFY(o.exportMovie(1, 4, QTransform(), nullptr, QSize(16, 16), folder + "/m", 12, 24, "AUTO"));
        QFile made(folder + "/m.avi");
        QVERIFY(made.open(QIODevice::ReadOnly));
        QCOMPARE(made.readAll(), QByteArray("fake\n"));

        QFile record(log);
        QVERIFY(record.open(QIODevice::ReadOnly));
        // Each call starts with the marker, so splitting leaves an empty piece in front, which is
        // dropped. One sound key gives one conversion, and the video step follows it.
        const QStringList calls = QString::fromUtf8(record.readAll()).split("--call\n", Qt::SkipEmptyParts);
        QCOMPARE(calls.size(), 2);
        const QStringList conversion = calls.at(0).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(conversion.mid(0, 2), (QStringList{"-i", dir.filePath("voice.wav")}));
        QCOMPARE(conversion.mid(2, 9), (QStringList{"-ar", "44100", "-acodec", "pcm_s16le", "-ac", "2",
                                                   "-fflags", "+bitexact", "-y"}));
        // The temporary folder's name is not known beforehand. It is taken from the conversion's
        // output and then expected in the inputs of the video step.
        const QString tmp = QFileInfo(conversion.last()).path();
        QCOMPARE(QFileInfo(conversion.last()).fileName(), QString("tmpaudio0.wav"));
        const QStringList video = calls.at(1).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(video.mid(0, 9), (QStringList{"-r", "24", "-i", tmp + "/tmp%4d.png", "-i",
                                              tmp + "/tmpaudio.wav", "-r", "24", "-y"}));
        QCOMPARE(video.mid(9, 2), (QStringList{"-vcodec", "msmpeg4"}));
        // Nine arguments for rate and inputs, two for the codec and one for the output file.
        QCOMPARE(video.size(), 12);
        // The private temporary folder is gone afterwards.
        QVERIFY(!QFileInfo::exists(tmp));
        QVERIFY(!tmp.endsWith("/tarvik"));

        // The mix: a canonical header, 3 frames at 12 fps, the sound from frame 2 on.
        QFile track(seen);
        QVERIFY(track.open(QIODevice::ReadOnly));
        const QByteArray t = track.readAll();
        // 3 / 12 of a second at 44100 Hz is 11025 stereo pairs of 4 bytes each, behind a header of
        // 44 bytes.
        QCOMPARE(t.size(), 44 + 11025 * 4);
        QCOMPARE(t.left(44), WavFile::header(11025 * 4));
        const qint16* s = reinterpret_cast<const qint16*>(t.constData() + 44);
        // Frame 2 begins 1 / 12 of a second in, at pair 44100 / 12 = 3675. The hundred pairs of
        // the sound therefore end at 3774, with silence on both sides. Twice the pair number is
        // the left sample, and one more is the right.
        QCOMPARE(s[2 * 3674], qint16(0));
        QCOMPARE(s[2 * 3675], qint16(300));
        QCOMPARE(s[2 * 3675 + 1], qint16(-300));
        QCOMPARE(s[2 * 3774 + 1], qint16(-300));
        QCOMPARE(s[2 * 3775], qint16(0));

        // Without sound: no second input and no track.
        QFile::remove(log);
        Object silent;
        movieDocument(silent, false);
        QVERIFY(silent.exportMovie(1, 2, QTransform(), nullptr, QSize(16, 16), folder + "/q.avi", 12, 12, "AUTO"));
        QFile again(log);
        QVERIFY(again.open(QIODevice::ReadOnly));
        const QStringList only = QString::fromUtf8(again.readAll()).split('\n', Qt::SkipEmptyParts);
        // Entry 0 is the marker, so the arguments start at 1. The image pattern at 4 is compared
        // with itself, as its folder has no name known here: what counts is that -r and the codec
        // come straight after it, without a second input.
        QCOMPARE(only.mid(1, 8), (QStringList{"-r", "12", "-i", only.at(4), "-r", "12", "-y", "-vcodec"}));
        QCOMPARE(only.count("-i"), 1);
    }
};

QTEST_MAIN(TestObjectExports)
#include "tst_objectexports.moc"
