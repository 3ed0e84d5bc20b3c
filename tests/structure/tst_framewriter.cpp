/*
 * Checks that FrameWriter saves each image under all of its names and that a failure reaches the
 * caller. Images are queued with write(), and finish() has to return before the files are looked
 * at, as it gives the result for everything queued.
 */
#include <QtTest>

#include "framewriter.h"

class TestFrameWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryImageUnderEveryName()
    {
        QTemporaryDir dir;
        FrameWriter writer(2); // fewer slots than images: write() waits for room
        for (int i = 0; i < 12; ++i) {
            QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
            // A different red for each image shows up any mix-up between images, and PNG is
            // lossless, so the colour can be compared exactly.
            image.fill(QColor(i * 20, 0, 0));
            writer.write(image, {dir.filePath(QString("a%1.png").arg(i)), dir.filePath(QString("b%1.png").arg(i))},
                         "PNG", -1);
        }
        QVERIFY(writer.finish());
        for (int i = 0; i < 12; ++i) {
            QFile a(dir.filePath(QString("a%1.png").arg(i)));
            QFile b(dir.filePath(QString("b%1.png").arg(i)));
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            const QByteArray bytes = a.readAll();
            QCOMPARE(b.readAll(), bytes);
            QCOMPARE(QImage::fromData(bytes).pixelColor(3, 3), QColor(i * 20, 0, 0));
        }
    }

    void failureIsReported()
    {
        QTemporaryDir dir;
        FrameWriter writer;
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        // One good and one bad path in the same call: a single failed name is enough to fail the
        // whole run.
        writer.write(image, {dir.filePath("ok.png"), dir.filePath("no/such/folder.png")}, "PNG", -1);
        QVERIFY(!writer.finish());
        QVERIFY(writer.failed());

        FrameWriter unknown;
        unknown.write(image, {dir.filePath("x.nope")}, "NOPE", -1);
        QVERIFY(!unknown.finish());
        // An unknown format must not leave an empty file behind.
        QVERIFY(!QFile::exists(dir.filePath("x.nope")));

        FrameWriter empty;
        // A null image has nothing to encode and counts as a failure.
        empty.write(QImage(), {dir.filePath("empty.png")}, "PNG", -1);
        QVERIFY(!empty.finish());
    }
};

QTEST_GUILESS_MAIN(TestFrameWriter)
#include "tst_framewriter.moc"
