/*
 * Checks how a BitmapImage keeps an image pinned to a rectangle in document coordinates while it
 * is built, grown, drawn on, pasted, copied, transformed, cleared and blurred. The tests build
 * small frames with known raw pixels, run one operation, then compare the boundaries and single
 * pixels read back in document coordinates. Where the outcome is hard to write down, a second
 * route computes it: a plain QPainter pass, the separate steps that one call combines, or the Blur
 * functions called directly. The test class has no data members, so the tests share no state and
 * can run in any order.
 */
#include <QtTest>

#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include "bitmapimage.h"
#include "blur.h"

namespace {

// Both colours are opaque, so their raw values are the same in straight and premultiplied formats
// and can be compared without conversion.
const QRgb kRed = qRgba(255, 0, 0, 255);
const QRgb kBlue = qRgba(0, 0, 255, 255);

// A frame at `where` filled with one raw value.
BitmapImage filled(const QRect& where, QRgb value)
{
    // The constructor only sets up the size and format; fill() then writes the raw value
    // unconverted. A half-transparent value must therefore be given already premultiplied, such as
    // qRgba(0, 0, 128, 128).
    BitmapImage frame(nullptr, where, QColor(0, 0, 0, 0));
    frame.image->fill(value);
    return frame;
}

// Counts the pixels with any alpha at all, so half-transparent ones count too. The loops include
// bottom() and right(), which are the last row and column inside the frame.
int countOpaque(const BitmapImage& frame)
{
    int n = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
            n += qAlpha(frame.pixel(x, y)) != 0;
    return n;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestBitmapImage : public QObject
{
    Q_OBJECT

private slots:
    void constructors()
    {
        // Two kinds of emptiness are told apart: a default-constructed frame has no image object,
        // while one built from nullptr alone has an image object that is a null QImage. Code that
        // dereferences the image works only with the second.
        const BitmapImage none;
        QVERIFY(!none.image);
        QCOMPARE(none.width(), 0);
        QVERIFY(none.extendable);

        const BitmapImage empty(nullptr);
        QVERIFY(empty.image && empty.image->isNull());
        QCOMPARE(empty.boundaries, QRect(0, 0, 0, 0));

        // The colour's raw value, not premultiplied.
        const BitmapImage coloured(nullptr, QRect(2, 3, 4, 5), QColor(255, 0, 0, 128));
        QCOMPARE(coloured.image->format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(coloured.image->size(), QSize(4, 5));
        QCOMPARE(coloured.pixel(2, 3), qRgba(255, 0, 0, 128));

        // A handed-in picture keeps its format; the rectangle is normalised
        // as Qt does it (after the size check, which a negative size fails).
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(kBlue);
        // The expected message has to be announced before the constructor runs, and the test fails
        // if it never arrives.
        QTest::ignoreMessage(QtDebugMsg, "Error instancing bitmapImage.");
        const BitmapImage placed(nullptr, QRect(10, 10, -4, -3), picture);
        // The right edge is 10 - 4 - 1 = 5 and the bottom edge 10 - 3 - 1 = 6. Swapping the edges
        // gives 5..10 by 6..10, which is 6 x 5 and so larger than the 4 x 3 picture.
        QCOMPARE(placed.boundaries, QRect(QPoint(5, 6), QPoint(10, 10)));
        QCOMPARE(placed.image->format(), QImage::Format_RGB32);
        QCOMPARE(placed.pixel(5, 6), kBlue);

        QTest::ignoreMessage(QtDebugMsg, "Error instancing bitmapImage.");
        const BitmapImage mismatched(nullptr, QRect(0, 0, 5, 5), picture);
        // A size mismatch is only reported: the requested rectangle stays, and positions the
        // picture doesn't reach read as 0.
        QCOMPARE(mismatched.boundaries, QRect(0, 0, 5, 5));
        QCOMPARE(mismatched.pixel(4, 4), 0u); // beyond the picture
    }

    void fromFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("frame.png");
        QImage picture(3, 2, QImage::Format_ARGB32);
        picture.fill(kRed);
        QVERIFY(picture.save(path));
        const BitmapImage frame(nullptr, path, QPoint(-5, 7));
        QCOMPARE(frame.boundaries, QRect(-5, 7, 3, 2));
        // Document point (-3, 8) is picture pixel (2, 1), the last one, since -3 + 5 = 2 and 8 - 7
        // = 1.
        QCOMPARE(frame.pixel(-3, 8), kRed);

        const QString missing = dir.filePath("missing.png");
        QTest::ignoreMessage(QtDebugMsg, qPrintable("ERROR: Image " + missing + " not loaded"));
        BitmapImage lost(nullptr, missing, QPoint(4, 4));
        QCOMPARE(lost.boundaries.topLeft(), QPoint(4, 4));
        // A failed load keeps the position but has no size, so reading and painting must cope with
        // a frame that covers nothing.
        QVERIFY(lost.boundaries.isNull());
        QCOMPARE(lost.pixel(4, 4), 0u);
        QImage canvas(10, 10, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(0);
        QPainter painter(&canvas);
        lost.paintImage(painter);
        painter.end();
        QCOMPARE(canvas.pixel(4, 4), 0u);
        // The first growth gives it a proper image.
        lost.setPixel(5, 5, kRed);
        QCOMPARE(lost.pixel(5, 5), kRed);
        QCOMPARE(lost.image->format(), QImage::Format_ARGB32_Premultiplied);
    }

    // A frame without image: the operations that read it do nothing harmful.
    void withoutImage()
    {
        BitmapImage source = filled(QRect(0, 0, 2, 2), kRed);
        BitmapImage none;
        none.clear(QRect(0, 0, 5, 5));
        QImage canvas(4, 4, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(0);
        QPainter painter(&canvas);
        none.paintImage(painter);
        painter.end();
        // A plain copy of a frame without image has no image either, but copying a rectangle still
        // yields a transparent image of the requested size.
        QVERIFY(!none.copy().image);
        const BitmapImage part = none.copy(QRect(1, 1, 3, 2));
        QCOMPARE(part.image->size(), QSize(3, 2));
        QCOMPARE(part.pixel(1, 1), 0u);
        source.paste(&none);
        QCOMPARE(source.boundaries, QRect(0, 0, 2, 2));
        // Assigns in both directions, so that the assignment has to drop an image the target holds
        // and create one the target lacks.
        BitmapImage other = source;
        other = none;
        QVERIFY(!other.image);
        other = source;
        QCOMPARE(other.pixel(1, 1), kRed);

        BitmapImage target;
        target.paste(&source);
        QCOMPARE(target.boundaries, QRect(0, 0, 2, 2));
        QCOMPARE(target.pixel(1, 1), kRed);

        BitmapImage scaled;
        // With nothing to scale, the frame still takes the target rectangle and is transparent
        // there.
        scaled.transform(QRect(0, 0, 3, 3), true);
        QCOMPARE(scaled.boundaries, QRect(0, 0, 3, 3));
        QCOMPARE(scaled.pixel(1, 1), 0u);
    }

    void copiesAndAssignment()
    {
        BitmapImage frame = filled(QRect(1, 1, 3, 3), kRed);
        frame.extendable = false;
        BitmapImage copy(frame);
        // Copy construction starts out extendable whatever the source says, whereas assignment,
        // below, leaves the target's own flag alone and takes over only the picture and its
        // boundaries.
        QVERIFY(copy.extendable);
        copy.setPixel(1, 1, kBlue);
        QCOMPARE(frame.pixel(1, 1), kRed); // pixels are not shared
        BitmapImage assigned(nullptr);
        assigned.extendable = false;
        assigned = copy;
        QVERIFY(!assigned.extendable);
        QCOMPARE(assigned.boundaries, QRect(1, 1, 3, 3));
        QCOMPARE(assigned.pixel(1, 1), kBlue);
        // Self-assignment must not release the image before reading from it.
        assigned = assigned;
        QCOMPARE(assigned.pixel(1, 1), kBlue);
    }

    void geometry()
    {
        BitmapImage frame = filled(QRect(0, 0, 5, 5), kRed);
        QVERIFY(frame.contains(QPointF(2.5, 3.49))); // tests (3, 3)
        QVERIFY(frame.contains(QPoint(4, 4)));
        QVERIFY(!frame.contains(QPointF(4.5, 0))); // (5, 0)
        frame.moveTopLeft(QPointF(1.5, -2.5));
        // Halves round upwards: 1.5 becomes 2 and -2.5 becomes -2, not -3. Only the position
        // changes, so the pixels travel along with the frame.
        QCOMPARE(frame.boundaries, QRect(2, -2, 5, 5));
        QCOMPARE(frame.pixel(2, -2), kRed);
        QCOMPARE(frame.pixel(1, -2), 0u);
    }

    void growth_data()
    {
        QTest::addColumn<QRect>("start"); // null: the empty frame
        QTest::addColumn<QRect>("grow");
        QTest::addColumn<QRect>("result");
        QTest::newRow("inside") << QRect(0, 0, 10, 10) << QRect(2, 2, 3, 3) << QRect(0, 0, 10, 10);
        QTest::newRow("edge inside") << QRect(0, 0, 10, 10) << QRect(9, 9, 1, 1) << QRect(0, 0, 10, 10);
        // A rectangle of zero width still claims its left column: column 10 joins columns 0..9,
        // which makes the width 11.
        QTest::newRow("zero width") << QRect(0, 0, 10, 10) << QRect(10, 3, 0, 2) << QRect(0, 0, 11, 10);
        // With a negative size only the top-left corner counts. The frame grows by 3 to the left
        // and 4 upwards, to 13 x 14, and not to the far edges at -6 and -7.
        QTest::newRow("negative size") << QRect(0, 0, 10, 10) << QRect(-3, -4, -2, -2) << QRect(-3, -4, 13, 14);
        // Columns 0..9 and 8..17 unite to 18, rows 0..9 and -5..-2 to 15; the corners that neither
        // rectangle covers are included.
        QTest::newRow("union") << QRect(0, 0, 10, 10) << QRect(8, -5, 10, 4) << QRect(0, -5, 18, 15);
        // An empty frame takes the new rectangle as it is. Uniting it with the point (0, 0) would
        // give a needlessly large image.
        QTest::newRow("empty frame") << QRect() << QRect(5, 6, 3, 2) << QRect(5, 6, 3, 2);
    }
    void growth()
    {
        QFETCH(QRect, start);
        QFETCH(QRect, grow);
        QFETCH(QRect, result);
        BitmapImage frame = start.isNull() ? BitmapImage(nullptr) : filled(start, kRed);
        // The pointer and the cache key together show whether the image was replaced or modified.
        // Growth to an area already covered must do neither.
        const QImage* before = frame.image;
        const qint64 key = frame.image->cacheKey();
        frame.extend(grow);
        QCOMPARE(frame.boundaries, result);
        QCOMPARE(frame.image->size(), result.size());
        if (result == start) {
            QCOMPARE(frame.image, before);
            QCOMPARE(frame.image->cacheKey(), key);
        }
        if (!start.isNull()) {
            QCOMPARE(frame.pixel(start.topLeft()), kRed);
            QCOMPARE(frame.pixel(start.bottomRight()), kRed);
        }
        if (result != start && !start.isNull()) {
            QCOMPARE(frame.image->format(), QImage::Format_ARGB32_Premultiplied);
            // The number of visible pixels still equals the old area, so all that was added is
            // transparent.
            QCOMPARE(countOpaque(frame), start.width() * start.height());
        }
    }

    void growthFailureKeepsPicture()
    {
        BitmapImage frame = filled(QRect(0, 0, 4, 4), kRed);
        // Such an image would take 200000 x 200000 x 4 bytes, 160 billion, so the growth is
        // expected to fail. The old boundaries and pixels have to survive, which means the new
        // image must be obtained before the old one is given up.
        frame.extend(QRect(0, 0, 200000, 200000));
        QCOMPARE(frame.boundaries, QRect(0, 0, 4, 4));
        QCOMPARE(frame.pixel(3, 3), kRed);
    }

    void setPixel()
    {
        BitmapImage frame(nullptr);
        frame.setPixel(10, 20, kBlue);
        QCOMPARE(frame.boundaries, QRect(10, 20, 1, 1));
        QCOMPARE(frame.pixel(10, 20), kBlue);
        frame.setPixel(12, 19, kRed);
        // Adding (12, 19) to (10, 20) spans columns 10..12 and rows 19..20, hence 3 x 2.
        QCOMPARE(frame.boundaries, QRect(10, 19, 3, 2));
        QCOMPARE(frame.pixel(10, 20), kBlue);
        frame.extendable = false;
        // Once growth is switched off, a pixel outside the frame is dropped without effect.
        frame.setPixel(30, 30, kRed);
        QCOMPARE(frame.boundaries, QRect(10, 19, 3, 2));
        QCOMPARE(frame.pixel(30, 30), 0u);
    }

    void drawingGrowth_data()
    {
        // The shape numbers are those drawingGrowth() branches on: 0 draws a line, 1 a rectangle,
        // anything else a path.
        QTest::addColumn<int>("shape");
        QTest::addColumn<QRect>("result");
        // Line: the rounded ends' rectangle enlarged by pen width + 2.
        QTest::newRow("line") << 0 << QRect(-5, -5, 22, 11);
        // Rectangle and path: enlarged by the pen width, then x, y, width
        // and height each rounded (rounding the corners would give 15 x 15).
        QTest::newRow("rect") << 1 << QRect(-2, -2, 14, 14);
        QTest::newRow("path") << 2 << QRect(-2, -2, 14, 14);
    }
    void drawingGrowth()
    {
        QFETCH(int, shape);
        QFETCH(QRect, result);
        BitmapImage frame(nullptr);
        const QRectF area(0.4, 0.4, 10.2, 10.2);
        const auto mode = QPainter::CompositionMode_SourceOver;
        if (shape == 0) {
            // The ends round to (0, 0) and (11, 0). A margin of 3 + 2 = 5 gives columns -5..16 and
            // rows -5..5, which is 22 x 11.
            frame.drawLine(QPointF(0.4, 0.4), QPointF(10.6, 0.4), QPen(Qt::red, 3), mode, false);
        } else if (shape == 1) {
            // Enlarging by the pen width 2 gives x = y = -1.6 and a size of 14.2, rounded to -2
            // and 14. The far corner at 12.6 would round to 13, hence the 15 that must not appear.
            frame.drawRect(area, QPen(Qt::red, 2), QBrush(Qt::red), mode, false);
        } else {
            QPainterPath path;
            path.addRect(area);
            frame.drawPath(path, QPen(Qt::red, 2), QBrush(Qt::red), mode, false);
        }
        QCOMPARE(frame.boundaries, result);
        QCOMPARE(frame.image->size(), result.size());
        QVERIFY(countOpaque(frame) > 0);
        if (shape != 0)
            QCOMPARE(frame.pixel(5, 5), kRed); // drawn in document coordinates
    }

    // A radial-gradient brush is centred in document coordinates.
    void radialBrush()
    {
        BitmapImage frame(nullptr, QRect(40, 40, 21, 21), QColor(0, 0, 0, 0));
        // Pixel 50 spans 50 to 51, so 50.5 is the exact middle of the frame. Taken in image
        // coordinates, this centre would lie outside the 21 x 21 image and the middle would stay
        // transparent.
        QRadialGradient gradient(QPointF(50.5, 50.5), 10);
        gradient.setColorAt(0, QColor(0, 0, 0, 255));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        const QPen none(Qt::NoPen); // width 1 in Qt 5: must still add no margin
        frame.drawRect(QRectF(40, 40, 21, 21), none, QBrush(gradient),
                       QPainter::CompositionMode_Source, true);
        QCOMPARE(frame.boundaries, QRect(40, 40, 21, 21));
        // The four points tested below lie 9 from the centre of a gradient of radius 10, where
        // about a tenth of the alpha is left, some 25 of 255, well under a quarter.
        const int centre = qAlpha(frame.pixel(50, 50));
        QVERIFY(centre > 200);
        for (QPoint p : {QPoint(41, 50), QPoint(59, 50), QPoint(50, 41), QPoint(50, 59)})
            QVERIFY(qAlpha(frame.pixel(p)) < centre / 4);
    }

    // A shape without outline grows the frame to the shape alone.
    void noPenAddsNoMargin()
    {
        // Counting the width 1 of the absent pen as a margin would give (9, 19, 32, 42) instead of
        // the shape's own rectangle.
        BitmapImage rect;
        rect.drawRect(QRectF(10, 20, 30, 40), QPen(Qt::NoPen), QBrush(Qt::red),
                      QPainter::CompositionMode_SourceOver, false);
        QCOMPARE(rect.boundaries, QRect(10, 20, 30, 40));
        BitmapImage path;
        QPainterPath p;
        p.addRect(QRectF(10, 20, 30, 40));
        path.drawPath(p, QPen(Qt::NoPen), QBrush(Qt::red), QPainter::CompositionMode_SourceOver, false);
        QCOMPARE(path.boundaries, QRect(10, 20, 30, 40));
    }

    void drawingWithoutGrowth()
    {
        BitmapImage frame(nullptr, QRect(0, 0, 10, 10), QColor(0, 0, 0, 0));
        frame.extendable = false;
        frame.drawLine(QPointF(-20, 5), QPointF(30, 5), QPen(Qt::red, 1),
                       QPainter::CompositionMode_SourceOver, false);
        QCOMPARE(frame.boundaries, QRect(0, 0, 10, 10));
        // The line starts and ends far outside, so the first and last columns show that it is
        // clipped at the frame and not shortened.
        QCOMPARE(frame.pixel(0, 5), kRed);
        QCOMPARE(frame.pixel(9, 5), kRed);
    }

    void paste_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRgb>("overlap");
        // The pasted pixel is premultiplied blue with alpha 128. Over opaque red it leaves 255 -
        // 128 = 127 of the red and adds 128 blue; the alpha is 128 + 127 = 255.
        QTest::newRow("source over") << int(QPainter::CompositionMode_SourceOver)
                                     << qRgba(127, 0, 128, 255);
        QTest::newRow("source") << int(QPainter::CompositionMode_Source) << qRgba(0, 0, 128, 128);
        // Here the pasted colour doesn't matter, only its alpha: red and alpha both drop from 255
        // to 127.
        QTest::newRow("destination out") << int(QPainter::CompositionMode_DestinationOut)
                                         << qRgba(127, 0, 0, 127);
        QTest::newRow("destination over") << int(QPainter::CompositionMode_DestinationOver)
                                          << kRed;
    }
    void paste()
    {
        QFETCH(int, mode);
        QFETCH(QRgb, overlap);
        BitmapImage frame = filled(QRect(0, 0, 4, 4), kRed);
        // Taken before the paste, to show at the end that a copy isn't affected by later changes
        // to its source.
        const BitmapImage original = frame.copy();
        BitmapImage other = filled(QRect(2, 2, 4, 4), qRgba(0, 0, 128, 128));
        frame.paste(&other, QPainter::CompositionMode(mode));
        // Columns and rows 0..3 united with 2..5 give 0..5. Pixel (3, 3) lies in the overlap, so
        // it shows the composition mode.
        QCOMPARE(frame.boundaries, QRect(0, 0, 6, 6));
        QCOMPARE(frame.pixel(3, 3), overlap);
        QCOMPARE(other.boundaries, QRect(2, 2, 4, 4)); // unchanged
        QCOMPARE(other.pixel(3, 3), qRgba(0, 0, 128, 128));
        QCOMPARE(original.pixel(3, 3), kRed);
    }

    void pasteOntoEmpty()
    {
        BitmapImage frame(nullptr);
        const BitmapImage other = filled(QRect(-3, 5, 2, 3), kBlue);
        frame.paste(const_cast<BitmapImage*>(&other));
        // The position matters as much as the pixels: the result must not be stretched to include
        // the origin, where the empty frame nominally lies.
        QCOMPARE(frame.boundaries, other.boundaries);
        QCOMPARE(*frame.image, *other.image);
    }

    // An empty frame takes a premultiplied picture as it is; every picture
    // gives the pixels that drawing it over a transparent frame gives, and
    // the pasted frame stays its own.
    void pasteOntoEmptyAsDrawn_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("straight alpha") << int(QImage::Format_ARGB32);
        QTest::newRow("opaque") << int(QImage::Format_RGB32);
    }
    void pasteOntoEmptyAsDrawn()
    {
        QFETCH(int, format);
        QImage picture(7, 5, QImage::Format_ARGB32);
        // Gives the pixels differing colours and alpha, so that a misplaced pixel or a different
        // rounding while premultiplying shows up.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                picture.setPixel(x, y, qRgba(40 * x, 50 * y, 200, 30 * x + 20 * y + 10));
        picture = picture.convertToFormat(QImage::Format(format));
        BitmapImage other(nullptr, QRect(-4, 9, 7, 5), picture);
        BitmapImage empty(nullptr);
        empty.paste(&other);
        BitmapImage transparent(nullptr, QRect(-4, 9, 7, 5), QColor(0, 0, 0, 0));
        transparent.paste(&other);
        QCOMPARE(empty.boundaries, transparent.boundaries);
        // Images in different formats compare as unequal, so the first frame's image is brought to
        // the format of the one that was drawn on.
        QCOMPARE(empty.image->convertToFormat(QImage::Format_ARGB32_Premultiplied), *transparent.image);
        // Writing to the frame after the paste reveals whether it shares pixels with the pasted
        // one, whose corner must still hold the picture's value.
        empty.setPixel(-4, 9, kRed);
        QCOMPARE(other.pixel(-4, 9), picture.pixel(0, 0));
    }

    void pasteClippedWithoutGrowth()
    {
        BitmapImage frame(nullptr, QRect(0, 0, 4, 4), QColor(0, 0, 0, 0));
        frame.extendable = false;
        BitmapImage other = filled(QRect(2, 2, 4, 4), kBlue);
        frame.paste(&other);
        QCOMPARE(frame.boundaries, QRect(0, 0, 4, 4));
        QCOMPARE(frame.pixel(3, 3), kBlue);
        QCOMPARE(frame.pixel(1, 1), 0u);
    }

    void copyRect()
    {
        const BitmapImage frame = filled(QRect(0, 0, 10, 10), kRed);
        const BitmapImage whole = frame.copy();
        QCOMPARE(whole.boundaries, frame.boundaries);
        QCOMPARE(*whole.image, *frame.image);

        const BitmapImage half = frame.copy(QRect(5, 2, 10, 4));
        // The copy keeps the whole requested rectangle, columns 5..14, although the frame ends at
        // column 9; the rest is transparent.
        QCOMPARE(half.boundaries, QRect(5, 2, 10, 4));
        QCOMPARE(half.pixel(9, 3), kRed);
        QCOMPARE(half.pixel(10, 3), 0u);
        QCOMPARE(half.pixel(14, 5), 0u);

        const BitmapImage flipped = frame.copy(QRect(12, 12, -4, -4));
        // The far edge is 12 - 4 - 1 = 7, so the normalised copy covers 7..12 both ways, and only
        // 7..9 holds pixels of the frame.
        QCOMPARE(flipped.boundaries, QRect(QPoint(7, 7), QPoint(12, 12)));
        QCOMPARE(flipped.pixel(9, 9), kRed);
        QCOMPARE(flipped.pixel(10, 10), 0u);

        // A rectangle of no area copies nothing (QImage::copy would copy all).
        const BitmapImage none = frame.copy(QRect(3, 3, 0, 0));
        QCOMPARE(none.boundaries, QRect(3, 3, 0, 0));
        QVERIFY(none.image->isNull());

        // Beyond an opaque-format picture the copy is still transparent.
        QImage opaque(4, 4, QImage::Format_RGB32);
        opaque.fill(kBlue);
        const BitmapImage plain(nullptr, QRect(0, 0, 4, 4), opaque);
        // Point (5, 5) is outside the 4 x 4 picture. In the RGB32 format it could only read as
        // opaque black, so the copy needs a format with alpha.
        QCOMPARE(plain.copy(QRect(2, 2, 4, 4)).pixel(5, 5), 0u);
    }

    void transform()
    {
        BitmapImage frame(nullptr, QRect(0, 0, 10, 10), QColor(0, 0, 0, 0));
        // Only the left half is red, which makes scaling and mirroring visible in single pixels.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x)
                frame.setPixel(x, y, kRed);
        const QImage* before = frame.image;
        // A transform onto the frame's own rectangle must leave the image object in place, so no
        // quality is lost to a needless scaling.
        frame.transform(QRect(0, 0, 10, 10), true);
        QCOMPARE(frame.image, before);
        // Rounded field by field: still the frame's own rectangle.
        frame.transform(QRectF(0.4, 0.4, 10.2, 10.2), true);
        QCOMPARE(frame.image, before);

        BitmapImage wide = frame.copy();
        wide.transform(QRect(0, 0, 20, 10), false);
        QCOMPARE(wide.boundaries, QRect(0, 0, 20, 10));
        // Twice the width turns red columns 0..4 into 0..9. Without smoothing the edge stays
        // sharp, so column 10 is fully transparent.
        QCOMPARE(wide.pixel(9, 5), kRed);
        QCOMPARE(wide.pixel(10, 5), 0u);
        QCOMPARE(wide.image->format(), QImage::Format_ARGB32_Premultiplied);

        // A negative width mirrors the picture into the rectangle it spans
        // (x + width .. x - 1), of the same size.
        BitmapImage mirrored = frame.copy();
        mirrored.transform(QRect(10, 0, -10, 10), false);
        QCOMPARE(mirrored.boundaries, QRect(0, 0, 10, 10));
        QCOMPARE(mirrored.pixel(9, 5), kRed);
        QCOMPARE(mirrored.pixel(0, 5), 0u);
    }

    void largeSmoothTransform_data()
    {
        QTest::addColumn<QRect>("target");
        QTest::newRow("grown") << QRect(-30, 5, 1013, 777);
        QTest::newRow("shrunk") << QRect(0, 0, 611, 530);
        QTest::newRow("mirrored both ways") << QRect(900, 800, -901, -799);
    }

    // A large smooth scaling, painted in bands on the worker threads, gives
    // the pixels of one pass over the whole picture.
    void largeSmoothTransform()
    {
        QFETCH(QRect, target);
        QImage picture(900, 700, QImage::Format_ARGB32_Premultiplied);
        // A fixed seed makes the noise the same in each run. The arithmetic is unsigned and may
        // wrap around.
        quint32 seed = 7;
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Setting bit 0x40 keeps alpha at 64 or more, so no pixel becomes fully
                // transparent and loses its colour in qPremultiply().
                const int alpha = (seed >> 24) | 0x40;
                line[x] = qPremultiply(qRgba(seed & 255, (seed >> 8) & 255, (seed >> 16) & 255, alpha));
            }
        }
        BitmapImage frame(nullptr, QRect(0, 0, 900, 700), picture);
        frame.transform(target, true);

        // normalized() counts both end points of a mirrored rectangle, two too many. For (900,
        // 800, -901, -799) it gives columns -2..900; taking one off each side leaves -1..899,
        // which is 901 wide as asked, and likewise rows 1..799.
        const QRect area = target.normalized().adjusted(target.width() < 0 ? 1 : 0, target.height() < 0 ? 1 : 0,
                                                        target.width() < 0 ? -1 : 0, target.height() < 0 ? -1 : 0);
        QImage expected(area.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(0);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The translation has to come before the mirroring scale, so that x lands at width - x.
        // The other way round, the picture would be moved out of the image.
        painter.translate(target.width() < 0 ? area.width() : 0, target.height() < 0 ? area.height() : 0);
        painter.scale(target.width() < 0 ? -1 : 1, target.height() < 0 ? -1 : 1);
        painter.drawImage(QRect(QPoint(0, 0), area.size()), picture);
        painter.end();
        QCOMPARE(frame.boundaries, area);
        // The match must be exact, so a seam or a different rounding at the edge of a band fails
        // the test.
        QVERIFY(*frame.image == expected);
    }

    void moveArea_data()
    {
        QTest::addColumn<QRect>("source");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<bool>("smooth");
        // Source columns 2..5 and target columns 5..8 overlap, so source pixels must be read
        // before the target overwrites them.
        QTest::newRow("within") << QRect(2, 2, 4, 4) << QRect(5, 4, 4, 4) << false;
        QTest::newRow("out of the frame") << QRect(0, 0, 10, 10) << QRect(20, 15, 10, 10) << false;
        QTest::newRow("source beyond the frame") << QRect(-3, -3, 8, 8) << QRect(1, 1, 8, 8) << false;
        QTest::newRow("mirrored") << QRect(0, 0, 10, 10) << QRect(10, 0, -10, 10) << false;
        QTest::newRow("mirrored both ways") << QRect(0, 0, 6, 10) << QRect(12, 10, -6, -10) << false;
        QTest::newRow("scaled") << QRect(0, 0, 10, 10) << QRect(0, 0, 20, 20) << true;
        QTest::newRow("shrunk") << QRect(2, 0, 8, 10) << QRect(-4, 2, 4, 5) << true;
        QTest::newRow("in place") << QRect(0, 0, 10, 10) << QRect(0, 0, 10, 10) << false;
        QTest::newRow("scaled from inside") << QRect(2, 3, 5, 4) << QRect(-1, 0, 13, 11) << true;
        QTest::newRow("scaled and mirrored from inside") << QRect(1, 1, 7, 6) << QRect(9, 12, -11, -9) << true;
        QTest::newRow("scaled, source beyond the frame") << QRect(-3, -3, 8, 8) << QRect(1, 1, 16, 12) << true;
        QTest::newRow("shrunk, source beyond the frame") << QRect(4, 4, 10, 10) << QRect(-5, 1, 7, 23) << true;
        QTest::newRow("scaled and mirrored") << QRect(0, 0, 10, 10) << QRect(20, 0, -13, 10) << true;
    }

    // One pass gives what the copy, transform, clear and paste give.
    void moveArea()
    {
        QFETCH(QRect, source);
        QFETCH(QRect, target);
        QFETCH(bool, smooth);
        BitmapImage frame(nullptr, QRect(0, 0, 10, 10), QColor(0, 0, 0, 0));
        // Position is encoded in the colour, x in red and y in green, so that any pixel landing in
        // the wrong place is noticed.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                frame.setPixel(x, y, qRgba(x * 25, y * 25, 0, 255));
        // One half-transparent pixel shows that the moved area is blended over what lies at the
        // target and doesn't just replace it. In the first row it lands at (6, 5), on an opaque
        // pixel.
        frame.setPixel(3, 3, qRgba(0, 0, 64, 128));
        BitmapImage expected = frame.copy();
        // The order of these steps defines the expected result: copying after the clear would find
        // nothing, and clearing after the paste would erase moved pixels wherever source and
        // target overlap.
        BitmapImage moved = expected.copy(source);
        moved.transform(target, smooth);
        expected.clear(source);
        expected.paste(&moved);

        frame.moveArea(source, target, smooth);
        QCOMPARE(frame.boundaries, expected.boundaries);
        QCOMPARE(frame.image->format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
            for (int x = frame.left(); x <= frame.right(); ++x) {
                const QRgb a = frame.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                QVERIFY2(a == b, qPrintable(QString("(%1, %2): %3 against %4").arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16)));
            }
        }
    }

    void clear()
    {
        BitmapImage frame = filled(QRect(-4, -4, 8, 8), kRed);
        frame.clear(QRectF(-10.2, -10.2, 12.4, 12.4)); // x, y, w, h rounded: (-10, -10, 12, 12)
        QCOMPARE(frame.boundaries, QRect(-4, -4, 8, 8));
        // The cleared area ends at column and row -10 + 12 - 1 = 1, so (1, 1) is the last pixel
        // erased and (2, 2) the first one kept.
        QCOMPARE(frame.pixel(1, 1), 0u);
        QCOMPARE(frame.pixel(2, 2), kRed);

        frame.clear();
        // Clearing the whole frame resets the boundaries to no size, yet leaves an image of one
        // transparent pixel, so the image is usable but not null.
        QCOMPARE(frame.boundaries, QRect(0, 0, 0, 0));
        QCOMPARE(frame.image->size(), QSize(1, 1));
        QCOMPARE(frame.pixel(0, 0), 0u);
        frame.drawLine(QPointF(-10, 5), QPointF(10, 5), QPen(Qt::red, 1),
                       QPainter::CompositionMode_SourceOver, false);
        // The frame is rebuilt from the line alone: a margin of 1 + 2 = 3 around (-10, 5) to (10,
        // 5). Row 0 stays outside, so the leftover pixel at the origin doesn't count.
        QCOMPARE(frame.boundaries, QRect(QPoint(-13, 2), QPoint(13, 8)));
        QCOMPARE(frame.pixel(0, 0), 0u);
        QCOMPARE(frame.pixel(0, 5), kRed);
    }

    // The wrappers grow the frame by the radius, then blur the whole image.
    void blurWrappers_data()
    {
        QTest::addColumn<bool>("exponential");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("radius");
        QTest::newRow("stack 5.0") << false << 5.0 << 3; // 2.5 rounds up
        // Half of 0.9 is 0.45, which rounds to a radius of 0: the frame must not grow at all.
        QTest::newRow("stack 0.9") << false << 0.9 << 0;
        QTest::newRow("exp 5.0") << true << 5.0 << 3;
        QTest::newRow("exp 0.9") << true << 0.9 << 0;
    }
    void blurWrappers()
    {
        QFETCH(bool, exponential);
        QFETCH(double, value);
        QFETCH(int, radius);
        BitmapImage frame = filled(QRect(10, 10, 6, 4), kRed);
        BitmapImage expected = frame.copy();
        // Grown before blurring, as in the wrappers, so that the colour has room to spread beyond
        // the original block.
        expected.extend(frame.boundaries.adjusted(-radius, -radius, radius, radius));
        if (exponential) {
            frame.blur2(value);
            Blur::expblur(*expected.image, radius, 16, 7);
        } else {
            frame.blur(value);
            Blur::fastbluralpha(*expected.image, radius);
        }
        QCOMPARE(frame.boundaries, QRect(10, 10, 6, 4).adjusted(-radius, -radius, radius, radius));
        QCOMPARE(*frame.image, *expected.image);
        // Column 10 - radius is the outermost new one; for radius 3 that is column 7. Colour there
        // proves that the blur reaches the full margin. With radius 0 no column was added.
        if (radius > 0)
            QVERIFY(qAlpha(frame.pixel(10 - radius, 12)) > 0);

        BitmapImage none;
        none.blur(value);
        none.blur2(value);
        QVERIFY(!none.image);
    }

    void rgbDistance()
    {
        QCOMPARE(BitmapImage::rgbDistance(qRgba(1, 2, 3, 4), qRgba(1, 2, 3, 4)), 0);
        QCOMPARE(BitmapImage::rgbDistance(qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 255)),
                 4 * 255 * 255);
        // The distance is the sum of the squared differences of all four channels, alpha included,
        // with no root taken: 100 + 9 + 0 + 1 = 110.
        QCOMPARE(BitmapImage::rgbDistance(qRgba(10, 0, 0, 0), qRgba(0, 3, 0, 1)), 110);
        QCOMPARE(BitmapImage::sqr(-7), 49);
    }
};

// Generates the main() that creates the application object and runs the tests. The moc file
// included after it is needed because a Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(TestBitmapImage)
#include "tst_bitmapimage.moc"
