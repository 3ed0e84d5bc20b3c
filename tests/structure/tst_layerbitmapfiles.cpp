// Saving and opening the frame files of a bitmap layer, which encode and
// decode on worker threads: the files, diagnostics and results are those of
// writing and reading one key at a time.
#include <QtTest>

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "bitmapimage.h"
#include "messagecapture.h"
#include "layerbitmap.h"
#include "object.h"
#include "pngwriter.h"

namespace {

using messagecapture::Capture;

// Frames of every kind at frames 1, 3, 5, ...: drawn and translucent, odd
// sizes, empty keys, and a frame libpng cannot write (wider than it allows).
void fill(LayerBitmap& layer, Object* o, int keys, int failingKey = -1)
{
    QRandomGenerator random(5);
    for (int k = 0; k < keys; ++k) {
        const int frame = 2 * k + 1;
        layer.addImageAtFrame(frame);
        BitmapImage*& bitmap = layer.bitmapImages[layer.getIndexAtFrame(frame)];
        if (k == failingKey) {
            delete bitmap;
            bitmap = new BitmapImage(o, QRect(0, 0, 1000001, 1), QColor(255, 0, 0));
            continue;
        }
        if (k % 7 == 3)
            continue; // empty
        const QRect rect(int(random.bounded(200)) - 100, int(random.bounded(200)) - 100,
                         1 + int(random.bounded(300)), 1 + int(random.bounded(200)));
        delete bitmap;
        bitmap = new BitmapImage(o, rect, QColor(0, 0, 0, 0));
        QPainter painter(bitmap->image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromHsv(k * 37 % 360, 200, 200, 80 + k * 13 % 176), 1 + k % 5));
        painter.setBrush(QColor(k * 5 % 256, 100, 200, k * 29 % 256));
        painter.drawEllipse(QRectF(0, 0, rect.width(), rect.height()));
        painter.drawLine(0, 0, rect.width(), rect.height() / 2);
    }
}

// What saving one key at a time prints and returns, as the save did before
// it encoded ahead.
bool saveOneByOne(LayerBitmap& layer, const QString& folder, int layerNumber)
{
    const QString number = QString::number(layerNumber);
    qDebug().noquote() << "Saving images of layer n. " + number;
    bool ok = true;
    for (int i = 0; i < layer.framePositions.size(); ++i) {
        qDebug().noquote() << "Trying to save " + layer.frameFilenames.at(i) + " of layer n. " + number;
        ok = layer.saveImage(i, folder, layerNumber) && ok;
    }
    qDebug().noquote() << "Layer " + number + "done";
    return ok;
}

QMap<QString, QByteArray> folderContent(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + "/" + name);
        file.open(QIODevice::ReadOnly);
        files[name] = file.readAll();
    }
    return files;
}

} // namespace

class TestLayerBitmapFiles : public QObject
{
    Q_OBJECT

private slots:
    // Keys of several layers encoded ahead in one queue, as a document save
    // does: the same files and diagnostics as layer by layer, also for a
    // layer passed over and one asked for after those behind it.
    void queueAcrossLayersMatchesOneByOne()
    {
        QTemporaryDir dir;
        QMap<QString, QByteArray> files[2];
        QStringList said[2];
        for (int run = 0; run < 2; ++run) {
            const QString folder = dir.filePath(run == 0 ? "queued" : "serial");
            QDir().mkpath(folder);
            Object o;
            std::vector<std::unique_ptr<LayerBitmap>> layers;
            for (int l = 0; l < 3; ++l) {
                layers.push_back(std::make_unique<LayerBitmap>(&o));
                layers.back()->id = l + 1;
                fill(*layers.back(), &o, 12 + 5 * l);
            }
            Capture capture;
            if (run == 0) {
                LayerImage::EncodingQueue queue({layers[0].get(), layers[1].get(), layers[2].get()});
                QVERIFY(layers[0]->saveImages(folder, 0, {}, &queue));
                QVERIFY(layers[2]->saveImages(folder, 2, {}, &queue));
                QVERIFY(layers[1]->saveImages(folder, 1, {}, &queue));
            } else {
                QVERIFY(saveOneByOne(*layers[0], folder, 0));
                QVERIFY(saveOneByOne(*layers[2], folder, 2));
                QVERIFY(saveOneByOne(*layers[1], folder, 1));
            }
            said[run] = capture.take().replaceInStrings(folder, "FOLDER");
            files[run] = folderContent(folder);
        }
        QCOMPARE(said[0], said[1]);
        QCOMPARE(files[0].keys(), files[1].keys());
        QCOMPARE(files[0].size(), 12 + 17 + 22 - 2 - 2 - 3); // less the empty keys
        QVERIFY(files[0] == files[1]);
    }

    // Keys ahead of the pool's bound, with a failing key in the middle (one
    // libpng refuses, one whose name is taken by a folder): every other key
    // is written, the save fails, and everything matches the one-by-one run.
    void saveMatchesOneByOne_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("failingKey");
        QTest::addColumn<int>("blockedKey");
        QTest::newRow("all written") << 45 << -1 << -1;
        QTest::newRow("encoding fails in the middle") << 45 << 20 << -1;
        QTest::newRow("writing fails in the middle") << 45 << -1 << 22;
        QTest::newRow("one key") << 1 << -1 << -1;
    }
    void saveMatchesOneByOne()
    {
        QFETCH(int, keys);
        QFETCH(int, failingKey);
        QFETCH(int, blockedKey);
        QTemporaryDir dir;
        const QString parallelFolder = dir.filePath("parallel"), serialFolder = dir.filePath("serial");
        QStringList results[2];
        QMap<QString, QByteArray> files[2];
        QList<bool> modified[2];
        QStringList names[2];
        bool ok[2];
        for (int run = 0; run < 2; ++run) {
            const QString folder = run == 0 ? parallelFolder : serialFolder;
            QDir().mkpath(folder);
            if (blockedKey >= 0)
                QDir().mkpath(folder + QString("/007.%1.png").arg(2 * blockedKey + 1, 3, 10, QChar('0')));
            Object o;
            LayerBitmap layer(&o);
            layer.id = 7;
            fill(layer, &o, keys, failingKey);
            std::fill(layer.frameModified.begin(), layer.frameModified.end(), true);
            Capture capture;
            ok[run] = run == 0 ? layer.saveImages(folder, 4) : saveOneByOne(layer, folder, 4);
            results[run] = capture.take().replaceInStrings(folder, "FOLDER");
            files[run] = folderContent(folder);
            modified[run] = layer.frameModified;
            names[run] = layer.frameFilenames;
        }
        QCOMPARE(ok[0], failingKey < 0 && blockedKey < 0);
        QCOMPARE(ok[0], ok[1]);
        QCOMPARE(results[0], results[1]);
        QCOMPARE(files[0].keys(), files[1].keys());
        QVERIFY(files[0] == files[1]);
        QCOMPARE(modified[0], modified[1]);
        QCOMPARE(names[0], names[1]);
        // The failing key stays unsaved; the keys after it were written.
        const int failed = failingKey >= 0 ? failingKey : blockedKey;
        if (failed >= 0) {
            QVERIFY(modified[0].at(failed));
            QVERIFY(!modified[0].at(failed + 1));
            QVERIFY(files[0].contains(QString("007.%1.png").arg(2 * failed + 3, 3, 10, QChar('0'))));
            QVERIFY(results[0].filter("Could not write frame file").size() == 1);
        }
    }

    // A saved layer reopens with every key premultiplied and pixel for pixel
    // the frame that was saved; the diagnostics of damaged keys come in key
    // order as when the files were read one at a time.
    void openReadsEveryKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("film.tvk");
        QDir().mkpath(path + ".data");
        Object o;
        LayerBitmap layer(&o);
        layer.id = 2;
        fill(layer, &o, 40);
        QVERIFY(layer.saveImages(path + ".data", 0));
        QDomDocument xml;
        QDomElement element = layer.createDomElement(xml);

        // Damage: a missing file, a name outside the data folder, a file that
        // is not a picture, a position out of range.
        QDomElement bad = xml.createElement("image");
        bad.setAttribute("frame", 100);
        bad.setAttribute("src", "002.100.png");
        element.appendChild(bad);
        bad = xml.createElement("image");
        bad.setAttribute("frame", 102);
        bad.setAttribute("src", "../film.tvk");
        element.appendChild(bad);
        QFile broken(path + ".data/broken.png");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("\x89PNG\r\n\x1a\nnot really");
        broken.close();
        bad = xml.createElement("image");
        bad.setAttribute("frame", 104);
        bad.setAttribute("src", "broken.png");
        element.appendChild(bad);
        element.firstChildElement("image").setAttribute("topLeftX", "5000000");

        Object o2;
        LayerBitmap read(&o2);
        Capture capture;
        read.loadDomElement(element, path);
        QStringList expected{"Frame 1 of layer \"Bitmap Layer\": topLeftX 5000000 out of range, read as 0."};
        for (int frame : {7, 21, 35, 49, 63, 77, 100}) // the empty keys have no file
            expected << QString("Frame file \"002.%1.png\" not found: the key at frame %2 of layer \"Bitmap Layer\" is empty.")
                            .arg(frame, 3, 10, QChar('0')).arg(frame);
        expected << "File \"../film.tvk\" refused: only a file name inside the data folder is read."
                 << "ERROR: Image " + path + ".data/broken.png not loaded";
        QCOMPARE(capture.take(), expected);
        for (int k = 0; k < 40; ++k) {
            const int frame = 2 * k + 1;
            const BitmapImage* saved = layer.getBitmapImageAtFrame(frame);
            const BitmapImage* opened = read.getBitmapImageAtFrame(frame);
            QVERIFY(opened);
            if (saved->boundaries.isEmpty()) {
                QVERIFY(opened->boundaries.isEmpty());
                continue;
            }
            QCOMPARE(opened->image->format(), QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(opened->boundaries.size(), saved->boundaries.size());
            QCOMPARE(*opened->image, *saved->image);
        }
        QVERIFY(read.getBitmapImageAtFrame(100)->boundaries.isEmpty());
        QCOMPARE(read.frameFilenames.at(read.getIndexAtFrame(100)), QString("002.100.png"));
        QVERIFY(read.getBitmapImageAtFrame(104)->image->isNull());
    }

    // Pictures from elsewhere come in premultiplied: opaque ones unchanged,
    // translucent ones as premultiplying rounds them.
    void openConvertsPicturesFromElsewhere_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("rgb") << int(QImage::Format_RGB32);
        QTest::newRow("rgba") << int(QImage::Format_ARGB32);
        QTest::newRow("indexed") << int(QImage::Format_Indexed8);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
    }
    void openConvertsPicturesFromElsewhere()
    {
        QFETCH(int, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("film.tvk");
        QDir().mkpath(path + ".data");
        QImage picture(9, 5, QImage::Format_ARGB32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
                picture.setPixel(x, y, qRgba(x * 28, y * 60, 200, x * 31 % 256));
        picture = picture.convertToFormat(QImage::Format(format));
        QVERIFY(picture.save(path + ".data/other.png"));
        QDomDocument xml;
        xml.setContent(QString("<layer id='1' type='1'><image frame='2' src='other.png' topLeftX='1' topLeftY='2'/></layer>"));
        Object o;
        LayerBitmap read(&o);
        read.loadDomElement(xml.documentElement(), path);
        const BitmapImage* opened = read.getBitmapImageAtFrame(2);
        QCOMPARE(opened->boundaries, QRect(1, 2, 9, 5));
        QCOMPARE(*opened->image,
                 QImage(path + ".data/other.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // Key files, sequence exports and single images are all the frame
    // writer's files: each is exactly what it makes of the frame it holds.
    void pngFilesComeFromTheFrameWriter()
    {
        QTemporaryDir dir;
        Object o;
        o.addNewBitmapLayer();
        auto* layer = static_cast<LayerBitmap*>(o.getLayer(0));
        fill(*layer, &o, 3);
        QVERIFY(layer->saveImages(dir.path(), 0));
        o.exportFrames(1, 3, QTransform(), nullptr, QSize(120, 90), dir.filePath("anim"), "PNG", -1,
                       false, true, 2, nullptr, 0);
        QVERIFY(o.exportIm(1, 1, QTransform(), QSize(70, 50), dir.filePath("still.png"), true, 2));
        const QStringList files{layer->frameFilenames.at(0), layer->frameFilenames.at(1), "anim0001.png",
                                "anim0003.png", "still.png"};
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray written = file.readAll();
            const QImage frame = QImage::fromData(written, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(written == PngWriter::encode(frame), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestLayerBitmapFiles)
#include "tst_layerbitmapfiles.moc"
