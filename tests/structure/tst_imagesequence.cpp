/*
 * Checks how an ImageSequence turns a path and a format into the format it reports, its numbered
 * file names and whether a background is needed. names_data() fills a table and names() runs once
 * per row, fetching the columns by name and type, so a column changed in one must change in the
 * other. numbering() tests larger frame numbers on their own. The main macro creates no
 * application object, since the cases handle just strings.
 */
#include <QtTest>

#include "imagesequence.h"

class TestImageSequence : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("writer");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("background");

        QTest::newRow("png") << "/a/anim.png" << QByteArray("PNG") << QByteArray("PNG")
                             << "/a/anim0001.png" << false;
        QTest::newRow("png lower, no ending") << "/a/anim" << QByteArray("png")
                                              << QByteArray("PNG") << "/a/anim0001.png" << false;
        // The old ending goes whatever its case and .jpg takes its place: anim.JPG loses .JPG and
        // frame 1 becomes anim0001.jpg. The two JPEG rows expect a background because JPEG stores
        // no transparency.
        QTest::newRow("jpeg onto .JPG") << "anim.JPG" << QByteArray("jpeg") << QByteArray("JPG")
                                        << "anim0001.jpg" << true;
        QTest::newRow("JPG onto .jpeg") << "anim.jpeg" << QByteArray("JPG") << QByteArray("JPG")
                                        << "anim0001.jpg" << true;
        // TIF and BMP used to get no extension, and kept another format's ending.
        QTest::newRow("TIF") << "shot" << QByteArray("TIF") << QByteArray("TIF")
                             << "shot0001.tif" << false;
        QTest::newRow("TIF onto .png") << "anim.png" << QByteArray("TIF") << QByteArray("TIF")
                                       << "anim0001.tif" << false;
        QTest::newRow("tiff onto .tiff") << "anim.tiff" << QByteArray("tiff") << QByteArray("TIF")
                                         << "anim0001.tif" << false;
        QTest::newRow("BMP onto .Bmp") << "x/y.Bmp" << QByteArray("BMP") << QByteArray("BMP")
                                       << "x/y0001.bmp" << false;
        QTest::newRow("other format") << "clip.webp" << QByteArray("WEBP")
                                      << QByteArray("WEBP") << "clip0001.webp" << false;
        QTest::newRow("dots inside the name stay") << "my.anim" << QByteArray("PNG")
                                                   << QByteArray("PNG") << "my.anim0001.png" << false;
        // Removing this ending would leave no name at all, so it stays and a second one is added.
        QTest::newRow("a bare ending is a name") << ".png" << QByteArray("PNG")
                                                 << QByteArray("PNG") << ".png0001.png" << false;
    }

    void names()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, writer);
        QFETCH(QString, first);
        QFETCH(bool, background);
        ImageSequence s(path, format);
        QCOMPARE(s.format(), writer);
        QCOMPARE(s.fileName(1), first);
        QCOMPARE(s.needsBackground(), background);
    }

    void numbering()
    {
        ImageSequence s("anim", "PNG");
        QCOMPARE(s.fileName(12), QString("anim0012.png"));
        // Four digits are the least, not the limit: after 9999 the number grows to five digits.
        QCOMPARE(s.fileName(9999), QString("anim9999.png"));
        QCOMPARE(s.fileName(10000), QString("anim10000.png"));
    }
};

QTEST_APPLESS_MAIN(TestImageSequence)
#include "tst_imagesequence.moc"
