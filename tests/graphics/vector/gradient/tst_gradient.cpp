#include <QtTest>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>

#include "../vectortestutil.h"
#include "gradient.h"
#include "object.h"
#include "vectorimage.h"

namespace {

enum Colour { Red, Green, White, HalfBlack, Black };

// A frame with a small palette and helpers to add closed polygon areas.
struct Frame
{
    Object object;
    VectorImage image;

    Frame() : image(&object)
    {
        object.palette.append(ColourRef(QColor(255, 0, 0), "red"));
        object.palette.append(ColourRef(QColor(0, 255, 0), "green"));
        object.palette.append(ColourRef(QColor(255, 255, 255), "white"));
        object.palette.append(ColourRef(QColor(0, 0, 0, 128), "half black"));
        object.palette.append(ColourRef(QColor(0, 0, 0), "black"));
    }

    // One closed curve through the corners; its area follows the curve.
    int addPolygon(const QList<QPointF>& corners, int colour, bool invisible, qreal feather)
    {
        QList<QPointF> points = corners;
        points.append(corners.first());
        BezierCurve curve = straightCurve(points);
        curve.setInvisibility(invisible);
        curve.setFeather(feather);
        image.curves.append(curve);
        const int c = image.curves.size() - 1;
        QList<VertexRef> loop;
        for (int v = -1; v < corners.size(); v++)
            loop.append(VertexRef(c, v));
        image.addArea(BezierArea(loop, colour));
        return image.areas.size() - 1;
    }

    int addSquare(qreal left, qreal top, qreal side, int colour, bool invisible, qreal feather)
    {
        return addPolygon({QPointF(left, top), QPointF(left + side, top),
                           QPointF(left + side, top + side), QPointF(left, top + side)},
                          colour, invisible, feather);
    }

    // Paints every area in order with the painter of the mode, as the frame
    // does: the painters leave clipping and antialiasing to their caller.
    QImage render(const QTransform& view, int mode, QSize size = QSize(400, 400),
                  bool antialiased = false)
    {
        QImage result(size, QImage::Format_ARGB32_Premultiplied);
        result.fill(0);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.setWorldTransform(view);
        for (int i = 0; i < image.areas.size(); i++) {
            if (mode == 2)
                Gradient::paint3(painter, &image, i, mode);
            else
                Gradient::paint5(painter, &image, i, mode);
            painter.setClipping(false);
            painter.setRenderHint(QPainter::Antialiasing, true);
        }
        return result;
    }
};

QTransform zoomAbout(qreal zoom, const QPointF& docPoint, const QPointF& devicePoint)
{
    return QTransform::fromTranslate(-docPoint.x(), -docPoint.y())
        * QTransform::fromScale(zoom, zoom)
        * QTransform::fromTranslate(devicePoint.x(), devicePoint.y());
}

// Share of green over red of a pixel painted over an opaque red area.
qreal greenShare(const QImage& image, int x, int y)
{
    return qGreen(image.pixel(x, y)) / 255.0;
}

// The alpha ramp of the bands: factor (of 255) at t in [0, 1].
qreal rampFactor(qreal t)
{
    static const qreal pos[] = {0.0, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    static const qreal fac[] = {255, 217, 134, 94, 60, 36, 20, 10, 0};
    if (t <= 0)
        return 255;
    for (int i = 1; i < 9; i++)
        if (t <= pos[i])
            return fac[i - 1] + (fac[i] - fac[i - 1]) * (t - pos[i - 1]) / (pos[i] - pos[i - 1]);
    return 0;
}

} // namespace

class TestGradient : public QObject
{
    Q_OBJECT

private slots:
    // Areas without a positive feather on an invisible curve are plain fills
    // in every mode; the painters leave the state their caller restores.
    void plainFill_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("invisible");
        QTest::addColumn<qreal>("feather");
        for (int mode : {2, 3, 4, 5}) {
            const QByteArray m = QByteArray::number(mode);
            QTest::newRow("visible feathered " + m) << mode << false << 8.0;
            QTest::newRow("invisible no feather " + m) << mode << true << 0.0;
        }
    }
    void plainFill()
    {
        QFETCH(int, mode);
        QFETCH(bool, invisible);
        QFETCH(qreal, feather);
        Frame f;
        f.addSquare(100, 100, 100, Green, invisible, feather);
        const QImage out = f.render(QTransform(), mode);
        QCOMPARE(out.pixel(150, 150), qRgb(0, 255, 0));
        QCOMPARE(out.pixel(101, 150), qRgb(0, 255, 0));
        QCOMPARE(out.pixel(198, 198), qRgb(0, 255, 0));
        QCOMPARE(qAlpha(out.pixel(97, 150)), 0);
        QCOMPARE(qAlpha(out.pixel(150, 203)), 0);
    }

    void painterStateLeftForCaller()
    {
        Frame f;
        f.addSquare(100, 100, 100, Green, true, 8);
        QImage out(300, 300, QImage::Format_ARGB32_Premultiplied);
        out.fill(0);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing, true);
        Gradient::paint3(painter, &f.image, 0, 2);
        QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
        QVERIFY(!painter.hasClipping());
        painter.setRenderHint(QPainter::Antialiasing, true);
        Gradient::paint5(painter, &f.image, 0, 3);
        QVERIFY(painter.hasClipping());
        QVERIFY(painter.testRenderHint(QPainter::Antialiasing));
        QCOMPARE(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
        // What the caller draws next is clipped to the area.
        painter.fillRect(QRectF(0, 0, 300, 300), QColor(0, 0, 255));
        painter.end();
        QCOMPARE(out.pixel(150, 150), qRgb(0, 0, 255));
        QCOMPARE(qAlpha(out.pixel(50, 50)), 0);
    }

    // Mode 2 over an area below: the colour fades along the alpha ramp over
    // the feather width, scaled by the colour's alpha and by the zoom.
    void bandFadesOverAreaBelow_data()
    {
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<int>("colour");
        QTest::newRow("opaque zoom 1") << 1.0 << int(Black);
        QTest::newRow("opaque zoom 2") << 2.0 << int(Black);
        QTest::newRow("half alpha zoom 1") << 1.0 << int(HalfBlack);
        QTest::newRow("half alpha zoom 3") << 3.0 << int(HalfBlack);
    }
    void bandFadesOverAreaBelow()
    {
        QFETCH(qreal, zoom);
        QFETCH(int, colour);
        const qreal feather = 10;
        Frame f;
        f.addSquare(0, 0, 300, White, false, 0);
        f.addSquare(100, 100, 100, colour, true, feather);
        // Right edge of the upper square at device x = 200.
        const QImage out = f.render(zoomAbout(zoom, QPointF(200, 150), QPointF(200, 200)), 2);
        const qreal alphaF = f.image.getColour(colour).alphaF();
        for (int i = 1; i < int(feather * zoom) + 4; i++) {
            const qreal t = (i + 0.5) / (feather * zoom);
            const qreal expected = 255.0 * (1.0 - alphaF * rampFactor(t) / 255.0);
            const int got = qRed(out.pixel(200 + i, 200));
            QVERIFY2(qAbs(got - expected) <= 4,
                     qPrintable(QString("x+%1: %2, expected %3").arg(i).arg(got).arg(expected)));
            QCOMPARE(qAlpha(out.pixel(200 + i, 200)), 255);
        }
        // Inside, well away from the edges: the plain colour over white.
        const int inside = qRound(255 * (1 - alphaF));
        QVERIFY(qAbs(qRed(out.pixel(200 - int(8 * zoom), 200)) - inside) <= 1);
    }

    // Mode 2 with nothing outside: only the one-pixel chord line shows, a
    // cosmetic line whatever the zoom.
    void bandOverEmptySpaceIsChordOnly_data()
    {
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("zoom 1") << 1.0;
        QTest::newRow("zoom 4") << 4.0;
    }
    void bandOverEmptySpaceIsChordOnly()
    {
        QFETCH(qreal, zoom);
        Frame f;
        f.addSquare(100, 100, 100, Green, true, 10);
        const QImage out = f.render(zoomAbout(zoom, QPointF(200, 150), QPointF(200, 200)), 2);
        int painted = 0;
        for (int i = 0; i < 40; i++) {
            const int a = qAlpha(out.pixel(200 + i, 200));
            if (a != 0) {
                painted++;
                QCOMPARE(out.pixel(200 + i, 200), qRgb(0, 255, 0));
            }
        }
        QVERIFY2(painted <= 1, qPrintable(QString("%1 pixels beyond the edge").arg(painted)));
        QCOMPARE(out.pixel(190, 200), qRgb(0, 255, 0));
    }

    // Modes 3 and 4: the fringe spreads over the area below and fades
    // steadily from the colour to nothing, reaching further at a higher zoom.
    void blurFadesOverAreaBelow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qreal>("zoom");
        for (int mode : {3, 4})
            for (qreal zoom : {1.0, 2.5}) {
                QTest::addRow("mode %d zoom %g", mode, zoom) << mode << zoom;
            }
    }
    void blurFadesOverAreaBelow()
    {
        QFETCH(int, mode);
        QFETCH(qreal, zoom);
        const qreal feather = 12;
        const qreal F = feather * zoom;
        Frame f;
        f.addSquare(0, 0, 300, Red, false, 0);
        f.addSquare(100, 100, 100, Green, true, feather);
        const QImage out = f.render(zoomAbout(zoom, QPointF(200, 150), QPointF(200, 200)), mode);
        qreal previous = 1.0;
        for (int x = 200 - int(F); x < 200 + int(3 * F); x++) {
            const qreal share = greenShare(out, x, 200);
            QCOMPARE(qAlpha(out.pixel(x, 200)), 255);
            QVERIFY2(share <= previous + 2 / 255.0, qPrintable(QString("rises at x %1").arg(x)));
            previous = share;
        }
        QVERIFY(greenShare(out, 200 - int(F), 200) > 0.95);
        const qreal quarter = greenShare(out, 200 + int(0.6 * F), 200);
        QVERIFY2(quarter > 0.02 && quarter < 0.9, qPrintable(QString::number(quarter)));
        QCOMPARE(greenShare(out, 200 + int(3 * F), 200), 0.0);
    }

    // An area over nothing but itself is clipped to its own outline; the
    // fringe of an area over another stays on that area.
    void blurConfinedToClip_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("below");
        for (int mode : {3, 4}) {
            QTest::addRow("mode %d alone", mode) << mode << false;
            QTest::addRow("mode %d over area", mode) << mode << true;
        }
    }
    void blurConfinedToClip()
    {
        QFETCH(int, mode);
        QFETCH(bool, below);
        Frame f;
        if (below)
            f.addSquare(80, 80, 140, Red, false, 0);
        const int top = f.addSquare(100, 100, 100, Green, true, 20);
        const QPainterPath clip = f.image.areas.at(below ? 0 : top).path;
        const QImage out = f.render(QTransform(), mode, QSize(300, 300));
        for (int y = 0; y < out.height(); y++)
            for (int x = 0; x < out.width(); x++) {
                const QRectF pixel(x - 1, y - 1, 3, 3);
                if (!clip.intersects(pixel))
                    QVERIFY2(qAlpha(out.pixel(x, y)) == 0,
                             qPrintable(QString("painted at %1, %2").arg(x).arg(y)));
            }
        // The exponential filter's integer steps stop a little short of full.
        if (below) {
            QVERIFY(greenShare(out, 210, 150) > 0.05); // fringe over the area below
            QCOMPARE(qAlpha(out.pixel(210, 150)), 255);
        } else {
            QVERIFY(qAlpha(out.pixel(150, 150)) >= 248);
        }
    }

    // A mirrored view paints the same soft edge, mirrored.
    void mirroredView_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("bands") << 2;
        QTest::newRow("exponential") << 3;
        QTest::newRow("stack") << 4;
    }
    void mirroredView()
    {
        QFETCH(int, mode);
        Frame f;
        f.addSquare(0, 0, 300, Red, false, 0);
        f.addSquare(100, 120, 100, Green, true, 10);
        const QImage plain = f.render(QTransform(), mode, QSize(300, 300));
        const QTransform mirror(-1, 0, 0, 1, 300, 0);
        const QImage mirrored = f.render(mirror, mode, QSize(300, 300)).mirrored(true, false);
        // Rows clear of the corners, where pixel-centre ties of the unsmoothed
        // outline fall differently; the exponential filter runs one way first,
        // so allow a little there.
        QPoint where;
        const QRect rows(0, 150, 300, 40);
        const int diff = maxDifference(plain.copy(rows), mirrored.copy(rows), &where);
        QVERIFY2(diff <= (mode == 3 ? 12 : 2),
                 qPrintable(QString("%1 at %2, %3").arg(diff).arg(where.x()).arg(where.y())));
    }

    // References to curves or points that do not exist, bad area numbers and
    // empty loops paint what can be painted and never fail.
    void staleReferences_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode : {2, 3, 4, 5})
            QTest::addRow("mode %d", mode) << mode;
    }
    void staleReferences()
    {
        QFETCH(int, mode);
        Frame f;
        f.addSquare(100, 100, 100, Green, true, 10);
        BezierArea& area = f.image.areas[0];
        area.vertex.insert(2, VertexRef(7, 0));
        area.vertex.insert(4, VertexRef(0, 40));
        area.vertex.append(VertexRef(-3, -9));
        f.image.updateArea(area);
        BezierArea empty;
        empty.colourNumber = Green;
        f.image.areas.append(empty);
        f.image.areas.append(BezierArea(refs({{9, 9}, {-1, 0}, {0, 99}}), Red));
        f.image.updateArea(f.image.areas.last());
        // The missing points pull the outline to the fallback point; this
        // point stays inside it.
        QVERIFY(area.path.contains(QPointF(110, 72)));
        const QImage out = f.render(QTransform(), mode);
        const QRgb inside = out.pixel(110, 72);
        QVERIFY2(qGreen(inside) > 240 && qAlpha(inside) == qGreen(inside) && qRed(inside) == 0,
                 qPrintable(QString::number(inside, 16)));

        QImage scratch(10, 10, QImage::Format_ARGB32_Premultiplied);
        scratch.fill(0);
        QPainter painter(&scratch);
        for (int index : {-1, 3, 1000}) {
            Gradient::paint3(painter, &f.image, index, 2);
            Gradient::paint5(painter, &f.image, index, mode);
        }
        Gradient::paint3(painter, nullptr, 0, 2);
        Gradient::paint5(painter, nullptr, 0, mode);
    }

    // The corner searches end after one turn when every point coincides.
    void coincidentPoints_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode : {2, 3, 4})
            QTest::addRow("mode %d", mode) << mode;
    }
    void coincidentPoints()
    {
        QFETCH(int, mode);
        Frame f;
        f.addPolygon({QPointF(50, 50), QPointF(50, 50), QPointF(50, 50)}, Green, true, 10);
        // Two curves meeting at the same single point.
        f.addPolygon({QPointF(80, 80), QPointF(80, 80)}, Green, true, 10);
        f.image.areas.append(BezierArea(refs({{0, -1}, {1, 0}, {0, 1}, {1, -1}}), Green));
        f.image.updateArea(f.image.areas.last());
        const QImage out = f.render(QTransform(), mode, QSize(120, 120));
        QCOMPARE(qAlpha(out.pixel(20, 20)), 0);
    }

    // A concave feathered area none of whose midpoints with its first point
    // lies inside is still painted in the blurred modes.
    void concaveAreaPainted_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode : {3, 4, 5})
            QTest::addRow("mode %d", mode) << mode;
    }
    void concaveAreaPainted()
    {
        QFETCH(int, mode);
        Frame f;
        // A crescent: an outer arc from A to B and an inner arc back to A.
        BezierCurve curve =
            straightCurve({QPointF(100, 200), QPointF(300, 200), QPointF(100, 200)});
        curve.setC1(0, QPointF(100, 40));
        curve.setC2(0, QPointF(300, 40));
        curve.setC1(1, QPointF(300, 80));
        curve.setC2(1, QPointF(100, 80));
        curve.setInvisibility(true);
        curve.setFeather(4);
        f.image.curves.append(curve);
        f.image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {0, 1}}), Green));
        const BezierArea& area = f.image.areas.at(0);
        const QPointF first = f.image.getVertex(area.getVertexRef(0));
        for (int j = 1; j <= area.vertex.size(); j++)
            QVERIFY(!area.path.contains(0.5 * (first + f.image.getVertex(area.getVertexRef(j)))));
        const QImage out = f.render(QTransform(), mode);
        // Middle of the crescent: between y = 80 (outer apex) and y = 110.
        QVERIFY(area.path.contains(QPointF(200, 95)));
        const QRgb middle = out.pixel(200, 95);
        QVERIFY2(qGreen(middle) >= 248 && qAlpha(middle) == qGreen(middle) && qRed(middle) == 0,
                 qPrintable(QString::number(middle, 16)));
        QCOMPARE(qAlpha(out.pixel(200, 150)), 0); // the hollow stays empty
    }

    // The bitmap is cut to what the device shows only where that changes no
    // pixel: a small device shows the same as the same corner of a larger one.
    void cutToDevice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qreal>("zoom");
        for (int mode : {3, 4, 5})
            for (qreal zoom : {1.0, 3.0})
                QTest::addRow("mode %d zoom %g", mode, zoom) << mode << zoom;
    }
    void cutToDevice()
    {
        QFETCH(int, mode);
        QFETCH(qreal, zoom);
        Frame f;
        f.addSquare(0, 0, 300, Red, false, 0);
        f.addPolygon({QPointF(60, 50), QPointF(240, 80), QPointF(200, 230), QPointF(90, 180)},
                     Green, true, 12);
        const QTransform view = zoomAbout(zoom, QPointF(150, 140), QPointF(100, 100));
        const QImage large = f.render(view, mode, QSize(600, 600));
        const QImage small = f.render(view, mode, QSize(130, 120));
        QPoint where;
        const int diff = maxDifference(small, large.copy(0, 0, 130, 120), &where);
        QVERIFY2(diff == 0,
                 qPrintable(QString("%1 at %2, %3").arg(diff).arg(where.x()).arg(where.y())));
    }

    // A view that cuts both sides of the area a soft edge is clipped to, with
    // the clip's top edge covering part of a row, shows that row as a larger
    // view does, also when the bitmap is made coarser at high zoom.
    void clipEdgeCutByView_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qreal>("zoom");
        for (int mode : {3, 4, 5})
            for (qreal zoom : {1.0, 40.0})
                QTest::addRow("mode %d zoom %g", mode, zoom) << mode << zoom;
    }
    void clipEdgeCutByView()
    {
        QFETCH(int, mode);
        QFETCH(qreal, zoom);
        Frame f;
        // 200 device pixels wide; its own outline is its clip.
        f.addSquare(100, 100, 200 / zoom, Green, true, 6);
        const QTransform view = zoomAbout(zoom, QPointF(100, 100), QPointF(-50.3, 10.4));
        const QImage small = f.render(view, mode, QSize(64, 64), true);
        const QImage large = f.render(view, mode, QSize(400, 400), true);
        QVERIFY(qAlpha(large.pixel(32, 10)) < 200); // the row is partly covered
        QPoint where;
        const int diff = maxDifference(small, large.copy(small.rect()), &where);
        QVERIFY2(diff <= (mode == 3 ? 2 : 0),
                 qPrintable(QString("%1 at %2, %3").arg(diff).arg(where.x()).arg(where.y())));
    }

    // At any zoom the blurred modes stay bounded and still paint the edge:
    // the device shows the middle of the fringe, fading steadily outward over
    // the area below.
    void extremeZoom_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qreal>("zoom");
        for (int mode : {3, 4})
            for (qreal zoom : {30.0, 1000.0, 100000.0})
                QTest::addRow("mode %d zoom %g", mode, zoom) << mode << zoom;
    }
    void extremeZoom()
    {
        QFETCH(int, mode);
        QFETCH(qreal, zoom);
        const qreal feather = 10;
        Frame f;
        f.addSquare(0, 0, 300, Red, false, 0);
        f.addSquare(100, 100, 100, Green, true, feather);
        // The outline widened by half the device feather ends at x = 200.
        const QPointF edge(200 - 0.5 * feather * zoom, 200);
        const QImage out = f.render(zoomAbout(zoom, QPointF(200, 150), edge), mode);
        qreal previous = 1.0;
        for (int x = 0; x < 400; x++) {
            const qreal share = greenShare(out, x, 200);
            QCOMPARE(qAlpha(out.pixel(x, 200)), 255);
            QVERIFY2(share <= previous + 3 / 255.0, qPrintable(QString("rises at x %1").arg(x)));
            previous = share;
        }
        const qreal middle = greenShare(out, 200, 200);
        QVERIFY2(middle > 0.2 && middle < 0.8, qPrintable(QString::number(middle)));
    }
};

QTEST_MAIN(TestGradient)
#include "tst_gradient.moc"
