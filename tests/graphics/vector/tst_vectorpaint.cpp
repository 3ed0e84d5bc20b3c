#include <QtTest>

#include <QPainter>

#include "object.h"
#include "vectorimage.h"
#include "vectortestutil.h"

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// A square from (left, top) of the given side drawn as one closed stroke,
// and an area filling it.
void addSquare(VectorImage& image, double left, double top, double side, int colourNumber,
               bool invisibleBorder = true, double feather = 0)
{
    const double right = left + side;
    const double bottom = top + side;
    BezierCurve border = straightCurve({QPointF(left, top), QPointF(right, top),
                                        QPointF(right, bottom), QPointF(left, bottom),
                                        QPointF(left, top)},
                                       colourNumber);
    border.setInvisibility(invisibleBorder);
    border.setFeather(feather);
    image.curves.append(border);
    const int c = image.curves.size() - 1;
    image.addArea(BezierArea(refs({{c, -1}, {c, 0}, {c, 1}, {c, 2}, {c, 3}}), colourNumber));
}

QImage render(VectorImage& image, int size = 64, int gradients = 0, bool simplified = false,
              bool thinLines = false, const QTransform& view = QTransform())
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0, 0, 0, 0));
    image.outputImage(&picture, picture.size(), view, simplified, thinLines, 1.0, false, gradients);
    return picture;
}

QColor at(const QImage& picture, int x, int y)
{
    return QColor::fromRgba(picture.pixel(x, y));
}

bool isBlank(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return false;
    }
    return true;
}

} // namespace

class TestVectorPaint : public QObject
{
    Q_OBJECT

private:
    Object document;

private slots:
    void initTestCase()
    {
        document.palette.append(ColourRef(kRed, "red"));
        document.palette.append(ColourRef(kBlue, "blue"));
    }

    void areaInPaletteColour_data()
    {
        QTest::addColumn<int>("gradients");
        QTest::newRow("plain 0") << 0;
        QTest::newRow("plain 1") << 1;
        QTest::newRow("bands") << 2;
        QTest::newRow("exponential blur") << 3;
        QTest::newRow("stack blur") << 4;
    }

    void areaInPaletteColour()
    {
        QFETCH(int, gradients);
        VectorImage image(&document);
        addSquare(image, 10, 10, 40, 1);
        const QImage picture = render(image, 64, gradients);
        QCOMPARE(at(picture, 30, 30), kBlue);
        QCOMPARE(qAlpha(picture.pixel(5, 5)), 0);
        QCOMPARE(qAlpha(picture.pixel(55, 30)), 0);
    }

    void missingPaletteEntryIsWhite()
    {
        VectorImage image(&document);
        addSquare(image, 10, 10, 40, 7);
        QCOMPARE(at(render(image), 30, 30), QColor(255, 255, 255));
    }

    void selectedAreaIsHatched()
    {
        VectorImage image(&document);
        addSquare(image, 10, 10, 40, 0);
        image.setAreaSelected(0, true);
        const QImage picture = render(image);
        int red = 0;
        int cyan = 0;
        for (int y = 15; y < 45; ++y)
            for (int x = 15; x < 45; ++x) {
                const QColor c = at(picture, x, y);
                red += c == kRed;
                cyan += c == QColor(0, 255, 255);
            }
        QVERIFY2(cyan > 30 && red > cyan, qPrintable(QString("%1 %2").arg(cyan).arg(red)));
        QCOMPARE(qAlpha(picture.pixel(5, 5)), 0);
    }

    void simplifiedLeavesAreasOut()
    {
        VectorImage image(&document);
        addSquare(image, 10, 10, 40, 0, false);
        image.setAreaSelected(0, true);
        const QImage picture = render(image, 64, 0, true);
        QCOMPARE(qAlpha(picture.pixel(30, 30)), 0);
        QCOMPARE(at(picture, 30, 10), kRed); // the border stroke, one pixel wide
    }

    void invisibleStrokes()
    {
        VectorImage image(&document);
        BezierCurve stroke = straightCurve({QPointF(5, 30), QPointF(60, 30)});
        stroke.setInvisibility(true);
        image.curves.append(stroke);
        QVERIFY(isBlank(render(image, 64, 0, false, false)));
        QVERIFY(!isBlank(render(image, 64, 0, false, true)));
    }

    void outputImageClearsFirst()
    {
        VectorImage image(&document);
        QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
        picture.fill(kBlue);
        image.outputImage(&picture, picture.size(), QTransform(), false, false, 1.0, true, 2);
        QVERIFY(isBlank(picture));
        image.outputImage(nullptr, QSize(), QTransform(), false, false, 1.0, true, 2);
    }

    void viewMatrixApplies()
    {
        VectorImage image(&document);
        addSquare(image, 10, 10, 20, 0);
        const QImage picture = render(image, 64, 0, false, false, QTransform::fromScale(2, 2));
        QCOMPARE(at(picture, 50, 50), kRed);
        QCOMPARE(qAlpha(picture.pixel(62, 62)), 0);
        QCOMPARE(qAlpha(picture.pixel(15, 15)), 0);
    }

    // A pending move shows on strokes and on the areas through their points,
    // without changing what is stored.
    void pendingTransformationIsShown()
    {
        VectorImage image(&document);
        addSquare(image, 5, 5, 20, 1);
        BezierCurve stroke = straightCurve({QPointF(40, 10), QPointF(60, 10)});
        stroke.setWidth(9);
        image.curves.append(stroke);
        image.setSelected(0, true);
        image.setSelected(1, true);
        image.setSelectionTransformation(QTransform::fromTranslate(0, 30));
        const QImage picture = render(image);
        QCOMPARE(at(picture, 15, 45), kBlue);
        QCOMPARE(qAlpha(picture.pixel(15, 15)), 0);
        QCOMPARE(at(picture, 50, 43), kRed); // clear of the selection highlight
        QCOMPARE(qAlpha(picture.pixel(50, 10)), 0);
        QCOMPARE(image.curves.at(1).getVertex(-1), QPointF(40, 10));
        QCOMPARE(image.curves.at(0).getVertex(0), QPointF(25, 5));
    }

    // The lists are public: an area can be left pointing at strokes that are
    // gone. Painting skips such references instead of indexing with them.
    void staleReferencesAreSkipped_data()
    {
        areaInPaletteColour_data();
    }

    void staleReferencesAreSkipped()
    {
        QFETCH(int, gradients);
        VectorImage image(&document);
        addSquare(image, 10, 10, 40, 1, true, 6);
        image.areas[0].vertex.insert(2, VertexRef(9, 0));
        image.areas[0].vertex.append(VertexRef(0, 40));
        image.areas.append(BezierArea(refs({{-3, 2}, {12, -1}}), 0));
        image.areas.append(BezierArea());
        const QImage picture = render(image, 64, gradients);
        QCOMPARE(at(picture, 30, 30), kBlue);
        QCOMPARE(qAlpha(picture.pixel(2, 2)), 0);
    }

    // A feathered area over another spreads a fading fringe onto it, and
    // nothing beyond the area it is clipped to.
    void featheredAreaSoftEdge_data()
    {
        QTest::addColumn<int>("gradients");
        QTest::newRow("exponential blur") << 3;
        QTest::newRow("stack blur") << 4;
    }

    void featheredAreaSoftEdge()
    {
        QFETCH(int, gradients);
        VectorImage image(&document);
        addSquare(image, 4, 4, 56, 0);
        addSquare(image, 20, 20, 24, 1, true, 10);
        const QImage picture = render(image, 64, gradients);
        auto blue = [&](int x) { return qBlue(picture.pixel(x, 32)); };
        QVERIFY(blue(32) > 240); // the exponential blur keeps a faint tail inside
        QVERIFY2(blue(19) > 0 && blue(11) < blue(19),
                 qPrintable(QString("%1 %2").arg(blue(19)).arg(blue(11))));
        for (int x = 11; x < 19; ++x)
            QVERIFY(blue(x) <= blue(x + 1));
        QCOMPARE(qAlpha(picture.pixel(5, 32)), 255);
        for (int x = 0; x < 3; ++x)
            QCOMPARE(qAlpha(picture.pixel(x, 32)), 0);
    }

    // Strokes and areas outside the view are left out of painting; a view
    // onto part of a frame must still show exactly that part of it.
    void partialViewMatchesWholePicture_data()
    {
        QTest::addColumn<int>("gradients");
        QTest::newRow("plain") << 0;
        QTest::newRow("bands") << 2;
        QTest::newRow("exponential blur") << 3;
        QTest::newRow("stack blur") << 4;
        QTest::newRow("unblurred") << 5;
    }

    void partialViewMatchesWholePicture()
    {
        QFETCH(int, gradients);
        // The exponential blur's integer state keeps a faint trace of what
        // came before along a row or column, so a cut bitmap may differ by a
        // level or two; every other mode gives the very same pixels.
        const int tolerance = gradients == 3 ? 2 : 0;
        QRandomGenerator random(5);
        VectorImage image(&document);
        for (int i = 0; i < 16; ++i) {
            const double x = random.bounded(200.0);
            const double y = random.bounded(200.0);
            addSquare(image, x, y, 10 + random.bounded(40.0), i % 2, i % 3 != 0, 2 + i % 5);
        }
        for (int i = 0; i < 40; ++i) {
            QList<qreal> pressures;
            for (int k = 0; k < 6; ++k)
                pressures << random.bounded(1.0);
            BezierCurve stroke(randomWalk(random, 256, 6, 30), pressures, 0.0);
            stroke.setWidth(1 + random.bounded(9.0));
            stroke.setVariableWidth(i % 2 == 0);
            stroke.setInvisibility(false);
            stroke.setColourNumber(i % 2);
            image.curves.append(stroke);
        }
        image.setAreaSelected(3, true);
        // Feathered, and cut on both sides by the view from (190, 20) at zoom
        // 3 with its top edge partly covering a row: its hatch is clipped there.
        image.setAreaSelected(8, true);

        // The same view into a picture large enough to hold the whole frame.
        for (const QPointF corner : {QPointF(96, 96), QPointF(0.5, 160.25), QPointF(190, 20)}) {
            for (const double zoom : {1.0, 3.0}) {
                QTransform view;
                view.scale(zoom, zoom);
                view.translate(-corner.x(), -corner.y());
                QImage part(64, 64, QImage::Format_ARGB32_Premultiplied);
                image.outputImage(&part, part.size(), view, false, true, 1.0, true, gradients);
                QImage whole(800, 800, QImage::Format_ARGB32_Premultiplied);
                image.outputImage(&whole, whole.size(), view, false, true, 1.0, true, gradients);
                QPoint where;
                const int diff = maxDifference(part, whole.copy(part.rect()), &where);
                QVERIFY2(diff <= tolerance,
                         qPrintable(QString("%1 at %2, %3 (corner %4, %5, zoom %6)")
                                        .arg(diff)
                                        .arg(where.x())
                                        .arg(where.y())
                                        .arg(corner.x())
                                        .arg(corner.y())
                                        .arg(zoom)));
            }
        }
    }

    // Leaving out what lies outside the view must keep what reaches into it:
    // wide pens, variable-width outlines and soft edges from just outside.
    void edgesReachingIntoTheView_data()
    {
        areaInPaletteColour_data();
    }

    void edgesReachingIntoTheView()
    {
        QFETCH(int, gradients);
        VectorImage image(&document);
        addSquare(image, -100, -100, 300, 0);            // under everything
        addSquare(image, 66, 10, 40, 1, true, 12);       // soft edge from the right
        BezierCurve pen = straightCurve({QPointF(10, -4), QPointF(50, -4)}, 1);
        pen.setWidth(10);                                // reaches row 0
        image.curves.append(pen);
        BezierCurve brush({QPointF(10, 72), QPointF(30, 72), QPointF(50, 72)},
                          {1.0, 1.0, 1.0}, 0.0);
        brush.setWidth(10);                              // outline reaches row 62
        brush.setVariableWidth(true);
        brush.setInvisibility(false);
        brush.setColourNumber(1);
        image.curves.append(brush);
        const QImage picture = render(image, 64, gradients);
        QCOMPARE(at(picture, 30, 0), kBlue);
        QCOMPARE(at(picture, 30, 63), kBlue);
        if (gradients >= 2)
            QVERIFY(qBlue(picture.pixel(63, 30)) > 0);
        else
            QCOMPARE(at(picture, 63, 30), kRed);
    }
};

QTEST_MAIN(TestVectorPaint)
#include "tst_vectorpaint.moc"
