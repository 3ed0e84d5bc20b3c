/*
 * Checks the PNG files from PngWriter::encode by decoding them with Qt and comparing the result
 * with a reference. For pixels, the reference is the same frame saved and reloaded through Qt's
 * own writer, so both sides have gone through the same decoder. Frames are drawn or generated in
 * memory from a fixed seed, which keeps failures repeatable. The slots share no state and can run
 * in any order. The last one decodes with an external ffmpeg instead, and is skipped where none is
 * installed.
 */
#include <QtTest>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

#include "pngwriter.h"

namespace {

// What Qt's own writer stores, read back: the pixels every file must decode to.
QImage throughQt(const QImage& image)
{
    // PNG holds straight alpha, so a premultiplied frame comes back unpremultiplied, with the
    // rounding that brings. If the save fails, the data stays empty and the result is a null
    // image.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QImage::fromData(data, "PNG");
}

// A frame of the given kind, in `format`, with odd sizes and every alpha.
QImage picture(QImage::Format format, QSize size, const QString& content)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The seed depends on the size alone: 3x7 always starts from 3 * 131 + 7 = 400.
    QRandomGenerator random(uint(size.width() * 131 + size.height()));
    if (content == QLatin1String("random")) {
        // Random premultiplied pixels, every alpha included.
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const uint a = random.bounded(256);
                // No channel may exceed alpha in a premultiplied pixel. The bound is exclusive, so
                // a + 1 allows 0 to a, and a = 0 leaves only 0.
                line[x] = qRgba(int(random.bounded(a + 1)), int(random.bounded(a + 1)),
                                int(random.bounded(a + 1)), int(a));
            }
        }
    } else {
        image.fill(content == QLatin1String("opaque") ? QColor(240, 230, 200) : QColor(0, 0, 0, 0));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 20, 30, content == QLatin1String("opaque") ? 255 : 160), 3));
        painter.setBrush(QColor(200, 60, 40, 90));
        painter.drawEllipse(QRectF(1, 1, size.width() - 2, size.height() - 2));
        painter.drawLine(QPointF(0, 0), QPointF(size.width(), size.height()));
    }
    // Converting comes last because QPainter cannot draw on an Indexed8 image. Formats without
    // alpha lose it here.
    return image.convertToFormat(format);
}

bool samePixels(const QImage& a, const QImage& b)
{
    // Equal size and format make the row count and byte layout agree, which the raw comparison
    // below relies on.
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    // Rows are padded to four bytes and the padding is undefined, so only the used bytes count. An
    // RGB888 row 257 pixels wide uses 771 of its 772 bytes.
    const int bytes = a.width() * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(bytes)) != 0)
            return false;
    return true;
}

} // namespace

class TestPngWriter : public QObject
{
    Q_OBJECT

private slots:
    // Every setting decodes to exactly what Qt's writer gives for the same
    // frame: same format (alpha or not), same pixels.
    void decodesAsQtWriter_data()
    {
        // The columns must keep the order in which each row streams its values. Six formats, four
        // sizes and three contents give 72 rows.
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("content");
        const QList<QPair<const char*, QImage::Format>> formats{
            {"premultiplied", QImage::Format_ARGB32_Premultiplied},
            {"argb32", QImage::Format_ARGB32},
            {"rgb32", QImage::Format_RGB32},
            {"indexed8", QImage::Format_Indexed8},
            {"rgb888", QImage::Format_RGB888},
            {"grayscale8", QImage::Format_Grayscale8}};
        for (const auto& format : formats)
            for (const QSize size : {QSize(1, 1), QSize(3, 7), QSize(257, 33), QSize(1921, 5)})
                for (const char* content : {"opaque", "translucent", "random"})
                    QTest::addRow("%s %dx%d %s", format.first, size.width(), size.height(), content)
                        << int(format.second) << size << QString::fromLatin1(content);
    }
    void decodesAsQtWriter()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(QString, content);
        const QImage image = picture(QImage::Format(format), size, content);
        const QImage expected = throughQt(image);
        // Two null images would compare as equal, so the reference has to be real before anything
        // is measured against it.
        QVERIFY(!expected.isNull());
        for (const PngWriter::Settings& settings :
             {PngWriter::settingsFor(image), PngWriter::flatSettings(), PngWriter::paintedSettings()}) {
            QString error;
            const QByteArray file = PngWriter::encode(image, settings, &error);
            QVERIFY2(!file.isEmpty(), qPrintable(error));
            const QImage decoded = QImage::fromData(file, "PNG");
            // Compared apart from the pixels so that a failure shows both formats.
            QCOMPARE(decoded.format(), expected.format());
            QVERIFY(samePixels(decoded, expected));
        }
        // Straight pixels come back unchanged.
        if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
            QVERIFY(samePixels(QImage::fromData(PngWriter::encode(image), "PNG"), image));
    }

    // Every premultiplied pixel there is: the file holds what Qt's writer
    // holds, and premultiplying it again gives back the frame exactly (what
    // an open does).
    void everyPremultipliedPixel()
    {
        // The row number is the alpha, and the width holds four runs of 256 that differ only in
        // green.
        QImage image(256 * 4, 256, QImage::Format_ARGB32_Premultiplied);
        for (int a = 0; a < 256; ++a) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(a));
            for (int x = 0; x < image.width(); ++x) {
                // Capped at alpha to stay premultiplied. At a = 100 and x = 300, c is 44, green is
                // (308 + 1) % 101 = 6 and blue is 56; at x = 200, c stops at 100.
                const int c = x % 256 <= a ? x % 256 : a;
                line[x] = qRgba(c, (c * 7 + x / 256) % (a + 1), a - c, a);
            }
        }
        const QImage decoded = QImage::fromData(PngWriter::encode(image), "PNG");
        QVERIFY(samePixels(decoded, throughQt(image)));
        QVERIFY(samePixels(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), image));
    }

    // The chunks Qt's writer adds besides the pixels come along too.
    void keepsTextResolutionAndOffset()
    {
        QImage image(5, 4, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 40));
        image.setText(QStringLiteral("Title"), QStringLiteral("short"));
        image.setText(QStringLiteral("Comment"), QString(50, QLatin1Char('x')));
        // The last character lies outside Latin-1, so a plain Latin-1 text chunk could not carry
        // it.
        image.setText(QStringLiteral("Author"), QString::fromUtf8("\xc3\x89lise \xe2\x9c\x8e"));
        // The two resolutions differ so that swapped axes would show, and the negative offset
        // below tests the sign.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(5000);
        image.setOffset(QPoint(3, -2));
        const QImage decoded = QImage::fromData(PngWriter::encode(image), "PNG");
        QCOMPARE(decoded.text(QStringLiteral("Title")), QStringLiteral("short"));
        QCOMPARE(decoded.text(QStringLiteral("Comment")), QString(50, QLatin1Char('x')));
        QCOMPARE(decoded.text(QStringLiteral("Author")), QString::fromUtf8("\xc3\x89lise \xe2\x9c\x8e"));
        QCOMPARE(decoded.dotsPerMeterX(), 2835);
        QCOMPARE(decoded.dotsPerMeterY(), 5000);
        QCOMPARE(decoded.offset(), QPoint(3, -2));
    }

    void choosesByContent()
    {
        // Both frames have the same size and format, so only their content can lead to different
        // settings.
        const QImage flat = picture(QImage::Format_ARGB32_Premultiplied, QSize(300, 200), "translucent");
        const QImage noisy = picture(QImage::Format_ARGB32_Premultiplied, QSize(300, 200), "random");
        QCOMPARE(PngWriter::settingsFor(flat).filters, PngWriter::flatSettings().filters);
        QCOMPARE(PngWriter::settingsFor(noisy).filters, PngWriter::paintedSettings().filters);
    }

    // libpng's own refusals come back as an error, not a crash or a file.
    void reportsFailures()
    {
        QString error;
        QVERIFY(PngWriter::encode(QImage(), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // Cleared so that the first message cannot satisfy the second check.
        error.clear();
        QImage tooWide(1000001, 1, QImage::Format_ARGB32_Premultiplied); // beyond libpng's width limit
        // Had the allocation failed, this would only repeat the null image case.
        QVERIFY(!tooWide.isNull());
        tooWide.fill(Qt::red);
        QVERIFY(PngWriter::encode(tooWide, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // The writer works on after a failure.
        QVERIFY(!PngWriter::encode(picture(QImage::Format_ARGB32, QSize(4, 4), "random")).isEmpty());
    }

    // The movie export hands these files to ffmpeg, which must read the same pixels.
    void readableByFfmpeg()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("ffmpeg is not installed");
        QTemporaryDir dir;
        const QImage image = picture(QImage::Format_ARGB32_Premultiplied, QSize(37, 21), "random");
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PngWriter::encode(image));
        // Closing flushes the buffered bytes, so ffmpeg finds the whole file on disk.
        file.close();
        QProcess ffmpeg;
        // The bgra output matches how ARGB32 pixels lie in memory on a little-endian machine.
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                                QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-")});
        // Waits up to two minutes, and also returns false if the process never started.
        QVERIFY(ffmpeg.waitForFinished(120000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        const QByteArray raw = ffmpeg.readAllStandardOutput();
        const QImage straight = throughQt(image);
        // Raw video has no header or row padding, so 37 x 21 pixels make exactly 3108 bytes and
        // row y starts at y * 148.
        QCOMPARE(raw.size(), straight.width() * straight.height() * 4);
        for (int y = 0; y < straight.height(); ++y)
            QVERIFY(std::memcmp(raw.constData() + y * straight.width() * 4, straight.constScanLine(y),
                                size_t(straight.width() * 4)) == 0);
    }
};

// The class is declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestPngWriter)
#include "tst_pngwriter.moc"
