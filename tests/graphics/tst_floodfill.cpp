/*
 * Checks BitmapImage::floodFill against referenceFill, a slow fill that visits points from a list,
 * and then against fixed cases with known results. A fill reads colours from a target frame and
 * paints into a fill frame, and both may be the same object. matchesReference() builds two equal
 * pairs of frames from seeded pictures, runs one fill on each pair and compares pixels and
 * boundaries of both frames, because a fill may also grow them. The other tests cover the rim, the
 * frame edges, the tolerance, translucent colours, the return value and absent frames.
 */
#include <QtTest>

#include <QPainter>
#include <QRandomGenerator>

#include <memory>

#include "bitmapimage.h"

namespace {

// The fill as a plain work list of points read through pixel(), with runs
// painted by drawLine: the behaviour the fast fill must reproduce exactly
// (bounds inclusive, one premultiplied colour, seeds outside paint nothing).
void referenceFill(BitmapImage* target, BitmapImage* fill, QPoint seed, QRgb newColour,
                   int tolerance, bool extendFill)
{
    // Paint is collected in t and reaches fill only at the end, so the search keeps reading the
    // old colours even when fill and target are one frame.
    std::unique_ptr<BitmapImage> t;
    QRect bounds = target->boundaries;
    // Here bounds stays the target's old rectangle, although t also covers the fill frame: a
    // larger fill frame does not let the search leave the target.
    if (extendFill) {
        t.reset(new BitmapImage(nullptr, target->boundaries.united(fill->boundaries),
                                QColor(0, 0, 0, 0)));
    } else {
        // The target grows even if the seed turns out to lie outside. Afterwards it covers the
        // whole fill frame, so the intersection below is the fill frame's rectangle.
        target->extend(fill->boundaries);
        t.reset(new BitmapImage(nullptr, fill->boundaries, QColor(0, 0, 0, 0)));
        t->extendable = false;
        bounds = target->boundaries & fill->boundaries;
    }
    // Returning before the paste leaves fill as it was.
    if (!bounds.contains(seed))
        return;
    // Frames hold premultiplied pixels, so value can be compared with what t returns.
    const QRgb value = qPremultiply(newColour);
    const QRgb seedColour = target->pixel(seed);
    const bool opaque = qAlpha(value) == 255;
    QPen pen(QBrush(QColor::fromRgba(value)), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A pixel of t that already equals value counts as visited, which is what ends the search.
    // With value 0 the fresh t equals it everywhere and nothing matches. The distance must be
    // strictly below the tolerance, so tolerance 0 rejects even the seed's own colour.
    auto matches = [&](int x, int y) {
        return t->pixel(x, y) != value
               && BitmapImage::rgbDistance(target->pixel(x, y), seedColour) < tolerance;
    };
    QList<QPoint> list{seed};
    // The list grows while it is walked, so the loop uses an index and asks for the size each
    // time. A point can be queued more than once; later copies fail matches() because their run is
    // painted by then.
    for (int i = 0; i < list.size(); ++i) {
        const int x = list[i].x(), y = list[i].y();
        if (!matches(x, y))
            continue;
        // l and r end as the offsets of the first pixel on each side that does not match. If
        // columns 11 to 28 match and x is 20, they end at -10 and 9.
        int l = -1, r = 1;
        while (x + l >= bounds.left() && matches(x + l, y))
            --l;
        while (x + r <= bounds.right() && matches(x + r, y))
            ++r;
        // The run includes those two end pixels, 10 and 29 in the example, which makes the rim.
        // Clamping drops an end that lies outside bounds.
        const int from = std::max(x + l, bounds.left());
        const int to = std::min(x + r, bounds.right());
        if (opaque) {
            t->drawLine(QPointF(from, y), QPointF(to, y), pen, QPainter::CompositionMode_SourceOver,
                        false);
        } else {
            // A translucent line drawn over painted pixels would blend to something other than
            // value and break the visited test, so the pixels are set one by one. The extension by
            // 3 gives t the same margin that drawn lines cause, which matters because boundaries
            // are compared.
            t->extend(QRect(QPoint(from, y), QPoint(to, y)).adjusted(-3, -3, 3, 3));
            for (int c = from; c <= to; ++c)
                t->setPixel(c, y, value);
        }
        // Only the matching pixels look up and down, not the two rim pixels at the ends. That is
        // why the fill does not spread along an outline or reach its corners.
        for (int k = l + 1; k < r; ++k) {
            for (int dy : {-1, 1}) {
                const QPoint q(x + k, y + dy);
                if (q.y() < bounds.top() || q.y() > bounds.bottom())
                    continue;
                if (t->pixel(q) == value)
                    continue;
                // A neighbour that matches is queued and painted later with its own run; one that
                // does not match becomes rim at once and leads no further.
                if (BitmapImage::rgbDistance(target->pixel(q), seedColour) < tolerance)
                    list.append(q);
                else
                    t->setPixel(q, value);
            }
        }
    }
    fill->paste(t.get());
}

// A frame of a few flat colours with small speckles, so that regions have
// holes, bays and pixels near the tolerance.
QImage patches(int w, int h, quint32 seed)
{
    // Width and height must be at least 3, since bounded() needs a positive limit and gets w / 3
    // and h / 3.
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i) {
        const QColor c = QColor::fromRgba(qRgba(random.bounded(256), random.bounded(256),
                                                random.bounded(256), 128 + random.bounded(128)));
        painter.setPen(QPen(c, 1 + random.bounded(3)));
        // About half the ellipses have no brush and leave rings, whose insides are regions of
        // their own.
        painter.setBrush(random.bounded(2) ? QBrush(c) : QBrush());
        painter.drawEllipse(QPoint(random.bounded(w), random.bounded(h)), 3 + random.bounded(w / 3),
                            3 + random.bounded(h / 3));
    }
    painter.end();
    // Each speckle raises red by 0 to 6 and lifts alpha to at least the new red, which keeps the
    // pixel validly premultiplied. A 61 by 47 frame gets 2867 / 20 = 143 of them.
    for (int i = 0; i < w * h / 20; ++i) {
        const int x = random.bounded(w), y = random.bounded(h);
        const QRgb p = image.pixel(x, y);
        const int d = random.bounded(7);
        image.setPixel(x, y, qRgba(qMin(qRed(p) + d, 255), qGreen(p), qBlue(p), qMax(qAlpha(p), qMin(qRed(p) + d, 255))));
    }
    return image;
}

// The common format lets frames loaded as plain ARGB be compared too. The frame must have an
// image.
QImage frameImage(const BitmapImage& frame)
{
    return frame.image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A transparent frame with the outline of a square from (10, 10) to (29, 29).
BitmapImage outlined(const QRect& where)
{
    BitmapImage frame(nullptr, where, QColor(0, 0, 0, 0));
    for (int i = 10; i <= 29; ++i)
        for (QPoint p : {QPoint(i, 10), QPoint(i, 29), QPoint(10, i), QPoint(29, i)})
            frame.setPixel(p, qRgba(0, 0, 0, 255));
    return frame;
}

} // namespace

class TestFloodFill : public QObject
{
    Q_OBJECT

private slots:
    // The fast fill against the work-list fill, on the same frames.
    void matchesReference_data()
    {
        QTest::addColumn<QRect>("targetRect");
        QTest::addColumn<QRect>("fillRect"); // empty: fill into the target itself
        QTest::addColumn<QPoint>("seed");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("extendFill");
        QTest::addColumn<bool>("plainArgb"); // frames in non-premultiplied ARGB, as loaded
        // One colour for each way the reference paints: drawn lines for full alpha, single pixels
        // for less.
        const QRgb opaque = qRgba(20, 200, 60, 255);
        const QRgb glass = qRgba(200, 40, 90, 100);
        // The origin is not (0, 0), so mixing up frame and image coordinates shows. Columns run
        // from -7 to 53 and rows from 3 to 49; the third seed below is the top left corner.
        const QRect frame(-7, 3, 61, 47);
        for (int seedIndex = 0; seedIndex < 3; ++seedIndex) {
            const QPoint seed[] = {QPoint(10, 20), QPoint(40, 40), QPoint(-7, 3)};
            for (int tol : {100, 2000, 30000}) {
                QTest::addRow("self seed%d tol%d", seedIndex, tol)
                    << frame << QRect() << seed[seedIndex] << opaque << tol << true << false;
                QTest::addRow("self translucent seed%d tol%d", seedIndex, tol)
                    << frame << QRect() << seed[seedIndex] << glass << tol << true << false;
            }
        }
        QTest::newRow("layer below, larger") << frame << QRect(-20, -5, 90, 70) << QPoint(5, 30)
                                             << opaque << 400 << true << false;
        // The rectangles do not touch, so the union also covers the gap between them.
        QTest::newRow("layer below, apart") << frame << QRect(70, 70, 10, 10) << QPoint(20, 20)
                                            << glass << 400 << true << false;
        QTest::newRow("dab inside") << frame << QRect(5, 10, 21, 17) << QPoint(15, 18) << opaque
                                    << 400 << false << false;
        // The dab spans columns 40 to 69 and rows 30 to 59, past the target's right and bottom
        // edges, so the target has to grow.
        QTest::newRow("dab over the edge") << frame << QRect(40, 30, 30, 30) << QPoint(50, 45)
                                           << opaque << 400 << false << false;
        QTest::newRow("loaded frames") << frame << QRect() << QPoint(12, 25) << glass << 400
                                       << true << true;
        QTest::newRow("loaded dab") << frame << QRect(0, 8, 30, 30) << QPoint(12, 25) << opaque
                                    << 400 << false << true;
    }
    void matchesReference()
    {
        QFETCH(QRect, targetRect);
        QFETCH(QRect, fillRect);
        QFETCH(QPoint, seed);
        QFETCH(QRgb, colour);
        QFETCH(int, tolerance);
        QFETCH(bool, extendFill);
        QFETCH(bool, plainArgb);
        // The tolerance doubles as the picture's seed, so each of the three tolerances also gets
        // another picture.
        QImage picture = patches(targetRect.width(), targetRect.height(), quint32(tolerance));
        if (plainArgb)
            picture = picture.convertToFormat(QImage::Format_ARGB32);
        // Called once for each fill. The fixed seeds make both pairs equal, and neither fill can
        // see what the other painted.
        auto makeFrames = [&](BitmapImage& target, BitmapImage& fill) {
            target = BitmapImage(nullptr, targetRect, picture);
            if (!fillRect.isNull()) {
                QImage under = patches(fillRect.width(), fillRect.height(), 99);
                if (plainArgb)
                    under = under.convertToFormat(QImage::Format_ARGB32);
                fill = BitmapImage(nullptr, fillRect, under);
            }
        };
        BitmapImage target, fill, expectedTarget, expectedFill;
        makeFrames(target, fill);
        makeFrames(expectedTarget, expectedFill);
        BitmapImage* into = fillRect.isNull() ? &target : &fill;
        BitmapImage* expectedInto = fillRect.isNull() ? &expectedTarget : &expectedFill;

        BitmapImage::floodFill(&target, into, seed, 0, colour, tolerance, extendFill);
        referenceFill(&expectedTarget, expectedInto, seed, colour, tolerance, extendFill);

        QCOMPARE(into->boundaries, expectedInto->boundaries);
        QCOMPARE(frameImage(*into), frameImage(*expectedInto));
        // The target is compared as well: with extendFill off it is extended, and with a separate
        // fill frame its pixels must not take any paint.
        QCOMPARE(target.boundaries, expectedTarget.boundaries);
        QCOMPARE(frameImage(target), frameImage(expectedTarget));
    }

    // Inside and a one-pixel rim on the outline are filled, the outside not.
    void closedOutline()
    {
        // The outline differs from the clear inside in alpha alone, so the fill stops there only
        // if the distance counts alpha.
        BitmapImage frame = outlined(QRect(0, 0, 40, 40));
        const QRgb colour = qRgba(255, 0, 0, 255);
        QVERIFY(BitmapImage::floodFill(&frame, &frame, QPoint(20, 20), 0, colour, 100, true));
        // The widest run goes from 10 to 29, and with a margin of 3 it reaches 7 to 32, still
        // inside the frame.
        QCOMPARE(frame.boundaries, QRect(0, 0, 40, 40));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 10 && x <= 29 && y >= 10 && y <= 29;
                const bool corner = (x == 10 || x == 29) && (y == 10 || y == 29);
                // The rim comes from the runs' ends and the rows above and
                // below them; the outline's corners touch no run.
                const QRgb expected = inside && !corner ? colour : (inside ? qRgba(0, 0, 0, 255) : 0);
                if (frame.pixel(x, y) != expected)
                    QFAIL(qPrintable(QString("pixel (%1, %2) is %3").arg(x).arg(y).arg(frame.pixel(x, y), 8, 16)));
            }
        }
    }

    // A region reaching the frame's edges is filled up to and including
    // them; the lines' drawing margin grows the frame by 3 transparent pixels.
    void reachesEdges()
    {
        BitmapImage frame(nullptr, QRect(5, 5, 20, 10), QColor(0, 0, 0, 0));
        const QRgb colour = qRgba(0, 0, 255, 255);
        BitmapImage::floodFill(&frame, &frame, QPoint(10, 8), 0, colour, 100, true);
        // Columns 5 to 24 and rows 5 to 14 grow by 3 on each side to 2 to 27 and 2 to 17, hence 26
        // by 16.
        QCOMPARE(frame.boundaries, QRect(2, 2, 26, 16));
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 28; ++x)
                QCOMPARE(frame.pixel(x, y), QRect(5, 5, 20, 10).contains(x, y) ? colour : 0u);
    }

    // rgbDistance below the tolerance, strictly: 5 per channel (100) is out,
    // 4 per channel (64) is in.
    void toleranceThreshold_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("joins");
        QTest::newRow("distance 100") << 5 << false;
        QTest::newRow("distance 64") << 4 << true;
    }
    void toleranceThreshold()
    {
        QFETCH(int, step);
        QFETCH(bool, joins);
        const QRgb base = qRgba(100, 100, 100, 200);
        const QRgb near = qRgba(100 + step, 100 + step, 100 + step, 200 + step);
        // Confirms the distance itself first, so that a failure below points at the comparison
        // with the tolerance.
        QCOMPARE(BitmapImage::rgbDistance(base, near), 4 * step * step);
        BitmapImage target(nullptr, QRect(0, 0, 9, 3), QColor(0, 0, 0, 0));
        target.image->fill(base);
        for (int y = 0; y < 3; ++y)
            for (int x = 5; x < 9; ++x)
                target.image->setPixel(x, y, near);
        BitmapImage fill(nullptr, QRect(0, 0, 9, 3), QColor(0, 0, 0, 0));
        const QRgb colour = qRgba(0, 255, 0, 255);
        BitmapImage::floodFill(&target, &fill, QPoint(1, 1), 0, colour, 100, true);
        // Column 5 is painted in both cases, so it cannot tell them apart. With step 5 the run
        // covers columns 0 to 4, column 5 is its rim and column 7 stays clear; with step 4 the run
        // goes on to column 8.
        QCOMPARE(fill.pixel(5, 1), colour); // reached, or the rim
        QCOMPARE(fill.pixel(7, 1), joins ? colour : 0u);
    }

    // Without extendFill nothing outside the fill frame's rectangle changes,
    // and the target has grown to cover that rectangle.
    void keepsInsideFillFrame()
    {
        BitmapImage target(nullptr, QRect(0, 0, 20, 20), QColor(0, 0, 0, 0));
        BitmapImage dab(nullptr, QRect(15, 15, 10, 10), QColor(0, 0, 0, 0));
        dab.extendable = false;
        const QRgb colour = qRgba(10, 20, 30, 255);
        BitmapImage::floodFill(&target, &dab, QPoint(17, 17), 0, colour, 400, false);
        // Columns and rows 0 to 19 joined with 15 to 24 give 0 to 24.
        QCOMPARE(target.boundaries, QRect(0, 0, 25, 25));
        QCOMPARE(dab.boundaries, QRect(15, 15, 10, 10));
        // The new part of the target is as clear as the old, so the region fills the whole dab.
        for (int y = 15; y < 25; ++y)
            for (int x = 15; x < 25; ++x)
                QCOMPARE(dab.pixel(x, y), colour);
    }

    // A translucent colour fills once with its premultiplied value, rim
    // included, and never stores colour above alpha.
    void translucentColour()
    {
        BitmapImage frame = outlined(QRect(0, 0, 40, 40));
        const QRgb colour = qRgba(255, 128, 0, 128);
        BitmapImage::floodFill(&frame, &frame, QPoint(20, 20), 0, colour, 100, true);
        // Premultiplying gives red 128, green 64, blue 0 and alpha 128. Over the clear inside the
        // paste leaves exactly these values.
        const QRgb value = qPremultiply(colour);
        QCOMPARE(frame.pixel(20, 20), value);
        QCOMPARE(frame.pixel(11, 20), value);
        // The rim on the opaque outline: the colour over black.
        const QRgb rim = frame.pixel(10, 20);
        // Alpha adds up to 128 + 127 = 255. Black adds nothing to the colour, so red and green
        // remain those of value.
        QCOMPARE(qAlpha(rim), 255);
        QVERIFY(qRed(rim) == qRed(value) && qGreen(rim) == qGreen(value));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb p = frame.pixel(x, y);
                QVERIFY(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p));
            }
    }

    // Cases that must paint nothing.
    void paintsNothing_data()
    {
        QTest::addColumn<QPoint>("seed");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("seed outside") << QPoint(-3, 4) << qRgba(0, 0, 0, 255) << 100;
        QTest::newRow("seed far outside") << QPoint(500, 500) << qRgba(0, 0, 0, 255) << 100;
        QTest::newRow("tolerance 0") << QPoint(3, 4) << qRgba(0, 0, 0, 255) << 0;
        QTest::newRow("colour 0") << QPoint(3, 4) << QRgb(0) << 100;
        // The colour itself is not 0, but its premultiplied value is.
        QTest::newRow("alpha 0") << QPoint(3, 4) << qRgba(255, 255, 255, 0) << 100;
    }
    void paintsNothing()
    {
        QFETCH(QPoint, seed);
        QFETCH(QRgb, colour);
        QFETCH(int, tolerance);
        BitmapImage frame(nullptr, QRect(0, 0, 10, 10), QColor(0, 0, 0, 0));
        QVERIFY(!BitmapImage::floodFill(&frame, &frame, seed, 0, colour, tolerance, true));
        QCOMPARE(frame.boundaries, QRect(0, 0, 10, 10));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                QCOMPARE(frame.pixel(x, y), 0u);
        // A frame of size 0 by 0 contains no seed at all.
        BitmapImage empty(nullptr);
        QVERIFY(!BitmapImage::floodFill(&empty, &empty, seed, 0, colour, tolerance, true));
        QCOMPARE(empty.boundaries, QRect(0, 0, 0, 0));
    }

    // A fill reports a change only when a pixel took another value.
    void reportsChange_data()
    {
        QTest::addColumn<QRgb>("frameColour");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<bool>("changes");
        QTest::newRow("opaque onto itself") << qRgba(255, 0, 0, 255) << qRgba(255, 0, 0, 255) << false;
        // Half of the red comes from the paint and the rest from the frame: 128 + 127 = 255, so no
        // pixel changes.
        QTest::newRow("translucent onto its opaque") << qRgba(255, 0, 0, 255) << qRgba(255, 0, 0, 128) << false;
        QTest::newRow("opaque onto another") << qRgba(255, 0, 0, 255) << qRgba(255, 0, 1, 255) << true;
        // Paint over equal paint adds up, here from alpha 128 to about 192, so this is a change
        // although both colours are the same.
        QTest::newRow("translucent onto itself") << qPremultiply(qRgba(255, 0, 0, 128)) << qRgba(255, 0, 0, 128) << true;
    }
    void reportsChange()
    {
        QFETCH(QRgb, frameColour);
        QFETCH(QRgb, colour);
        QFETCH(bool, changes);
        BitmapImage frame(nullptr, QRect(0, 0, 8, 8), QColor(0, 0, 0, 0));
        frame.image->fill(frameColour);
        // Taken before the fill, while the image still has its old size. Afterwards the old top
        // left pixel lies at (3, 3) in the grown image.
        const QImage before = frameImage(frame);
        QCOMPARE(BitmapImage::floodFill(&frame, &frame, QPoint(3, 3), 0, colour, 100, true), changes);
        // The frame grows by the runs' margin either way: compare its old area.
        QCOMPARE(frameImage(frame).copy(QRect(3, 3, 8, 8)) != before, changes);
    }

    void missingFrames()
    {
        BitmapImage frame(nullptr, QRect(0, 0, 4, 4), QColor(0, 0, 0, 0));
        // With either frame null the call has to return and leave the other one alone.
        BitmapImage::floodFill(nullptr, &frame, QPoint(1, 1), 0, qRgba(1, 2, 3, 255), 100, true);
        BitmapImage::floodFill(&frame, nullptr, QPoint(1, 1), 0, qRgba(1, 2, 3, 255), 100, true);
        QCOMPARE(frame.pixel(1, 1), 0u);
        // A frame without any image reads as transparent and can be filled into.
        BitmapImage none;
        // The 4 by 4 target sets the limits of the search, so a fill frame without a size of its
        // own can still take the paint.
        BitmapImage::floodFill(&frame, &none, QPoint(1, 1), 0, qRgba(1, 2, 3, 255), 100, true);
        QCOMPARE(none.pixel(1, 1), qRgba(1, 2, 3, 255));
    }
};

QTEST_MAIN(TestFloodFill)
#include "tst_floodfill.moc"
