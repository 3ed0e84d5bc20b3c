/*
 * Checks the images a LayerVector keeps for its key frames. One test draws the same seeded frame
 * twice, once whole through getImageAtIndex and once in row bands on parallel workers between
 * beginRaster and endRaster, and compares the pixels. The other fills the images of six keys,
 * releases those outside an index range, and follows the byte count as they shrink and one is
 * drawn again. Both ask rasterIsCurrent, which takes a key index and a size.
 */
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "bezierarea.h"
#include "beziercurve.h"
#include "layervector.h"
#include "object.h"
#include "parallel.h"
#include "vectorimage.h"
#include "vertexref.h"

// The vector rasters as the canvas keeps them: drawn in bands on several
// threads, checked for being current, and let go far from the frame.
class TestLayerVectorRasters : public QObject
{
    Q_OBJECT

    // Feathered and plain areas and variable-width strokes that cross the
    // band boundaries.
    static void draw(VectorImage* frame, int seed)
    {
        // The generator depends on the argument alone, so two calls with the same seed put equal
        // curves and areas into two frames. The comparison of the whole and the banded drawing
        // rests on that.
        QRandomGenerator random{quint32(seed)};
        for (int i = 0; i < 6; ++i) {
            const QPointF centre(20 + random.bounded(160), 20 + random.bounded(110));
            QList<QPointF> points;
            for (int k = 0; k <= 8; ++k) {
                // k % 8 brings the ninth point back to the angle of the first, though at a radius
                // of its own, from 15 up to 40.
                const double a = 6.283185307 * (k % 8) / 8.0;
                points << centre + QPointF(std::cos(a), std::sin(a)) * (15 + random.bounded(25.0));
            }
            BezierCurve border(points);
            border.setWidth(1);
            border.setColourNumber(i % 3);
            border.setInvisibility(i % 2 == 0);
            border.setFeather(i % 2 == 0 ? 8 : 0);
            border.setVariableWidth(false);
            frame->curves.append(border);
            const int c = frame->curves.size() - 1;
            QList<VertexRef> loop;
            // Vertex -1 is a curve's starting point, so the nine points of the border are numbered
            // -1 to 7.
            for (int v = -1; v < 8; ++v)
                loop << VertexRef(c, v);
            frame->addArea(BezierArea(loop, i % 3));
        }
        for (int i = 0; i < 12; ++i) {
            QList<QPointF> points;
            QList<qreal> pressures;
            for (int k = 0; k < 6; ++k) {
                points << QPointF(random.bounded(200), random.bounded(150));
                pressures << 0.2 + random.bounded(0.8);
            }
            BezierCurve stroke(points, pressures, 0.0);
            stroke.setWidth(1 + random.bounded(6.0));
            stroke.setColourNumber(i % 3);
            stroke.setVariableWidth(i % 2 == 0);
            frame->curves.append(stroke);
        }
    }

    // The largest difference of any channel of any pixel.
    static int difference(const QImage& a, const QImage& b)
    {
        int worst = 0;
        // The loops follow the size of a and read b at the same places, so b must be at least as
        // large. The caller compares the sizes first.
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                worst = std::max({worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                              qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
            }
        }
        return worst;
    }

private slots:
    void bandsDrawWhatTheWholeDraws_data()
    {
        QTest::addColumn<int>("gradients");
        QTest::addColumn<bool>("simplified");
        QTest::addColumn<bool>("thin");
        QTest::addColumn<int>("bands");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("tolerance");
        for (int mode : {1, 2, 3, 4})
            QTest::addRow("gradients %d, 3 bands", mode) << mode << false << false << 3 << 1.3 << 0;
        QTest::newRow("one band") << 2 << false << false << 1 << 1.3 << 0;
        // Strokes under a pixel wide go through Qt's cosmetic stroker, whose
        // antialiasing depends a little on where the device ends.
        QTest::newRow("zoomed out") << 2 << false << false << 5 << 0.4 << 2;
        // Outlines and thin lines are all such strokes: the canvas draws them whole.
        QTest::newRow("outlines, whole") << 0 << true << false << 1 << 1.3 << 0;
        QTest::newRow("thin lines, whole") << 2 << false << true << 1 << 1.3 << 0;
    }

    void bandsDrawWhatTheWholeDraws()
    {
        QFETCH(int, gradients);
        QFETCH(bool, simplified);
        QFETCH(bool, thin);
        QFETCH(int, bands);
        QFETCH(double, zoom);
        QFETCH(int, tolerance);
        Object object;
        object.palette << ColourRef(QColor(200, 40, 40), "a") << ColourRef(QColor(40, 160, 60), "b")
                       << ColourRef(QColor(30, 30, 200), "c");
        LayerVector whole(&object);
        LayerVector banded(&object);
        draw(whole.getVectorImageAtFrame(1), 5);
        draw(banded.getVectorImageAtFrame(1), 5);
        // The steps apply to a point from last to first, so the centre (100, 75) of the 200 x 150
        // image stays in place while the drawing is scaled and turned around it.
        const QTransform view = QTransform().translate(100, 75).rotate(10).scale(zoom, zoom).translate(-100, -75);
        whole.setView(view);
        banded.setView(view);
        const QSize size(200, 150);

        const QImage expected = *whole.getImageAtIndex(0, size, simplified, thin, 0.8, true, gradients);
        QVERIFY(!banded.rasterIsCurrent(0, size));
        // beginRaster has to come before the first band, and endRaster after runParallel has
        // returned. The raster is not current before this sequence and is current after it, for
        // this size only.
        banded.beginRaster(0, size);
        runParallel(bands, [&](int band) {
            // A band ends on the row where the next begins, as both use the same integer division:
            // 150 rows in 3 bands give 0 to 50, 50 to 100 and 100 to 150, with no row left out or
            // shared by two workers.
            banded.drawRasterRows(0, size.height() * band / bands, size.height() * (band + 1) / bands,
                                  simplified, thin, 0.8, true, gradients);
        });
        banded.endRaster(0);
        QVERIFY(banded.rasterIsCurrent(0, size));
        QVERIFY(!banded.rasterIsCurrent(0, QSize(100, 150)));
        const QImage drawn = *banded.rasterImages.at(0);
        QCOMPARE(drawn.size(), size);
        QCOMPARE(drawn.format(), expected.format());
        QVERIFY2(difference(drawn, expected) <= tolerance, qPrintable(QString::number(difference(drawn, expected))));
        // The frame itself is left as it was: each band painted a copy.
        QCOMPARE(banded.getVectorImageAtFrame(1)->curves.size(), whole.getVectorImageAtFrame(1)->curves.size());
    }

    void releasedRastersAreDrawnAgain()
    {
        Object object;
        object.palette << ColourRef(Qt::black, "black");
        LayerVector layer(&object);
        // A new layer already has a key at frame 1, so five more make the indexes 0 to 5.
        for (int frame = 2; frame <= 6; ++frame)
            layer.addImageAtFrame(frame);
        const QSize size(40, 30);
        for (int index = 0; index < 6; ++index)
            layer.getImageAtIndex(index, size, false, false, 1.0, false, 2);
        QCOMPARE(layer.rasterBytes(), 6 * qint64(40 * 30 * 4));
        layer.releaseRastersOutside(2, 3);
        // Indexes 2 and 3 keep their 4800 bytes each, while the four others shrink to 2 x 2 images
        // of 16 bytes: 9664 bytes in all.
        QCOMPARE(layer.rasterBytes(), 2 * qint64(40 * 30 * 4) + 4 * qint64(2 * 2 * 4));
        QVERIFY(layer.rasterIsCurrent(2, size));
        QVERIFY(!layer.rasterIsCurrent(1, size));
        QVERIFY(!layer.rasterIsCurrent(6, size));
        QVERIFY(!layer.rasterIsCurrent(-1, size));
        // Asking for a released image draws it again at full size, so releasing costs time but
        // loses nothing.
        QCOMPARE(layer.getImageAtIndex(1, size, false, false, 1.0, false, 2)->size(), size);
        // An end before the start is an empty range: all six images are released and 96 bytes
        // remain.
        layer.releaseRastersOutside(0, -1);
        QCOMPARE(layer.rasterBytes(), 6 * qint64(2 * 2 * 4));
    }
};

QTEST_MAIN(TestLayerVectorRasters)
#include "tst_layervectorrasters.moc"
