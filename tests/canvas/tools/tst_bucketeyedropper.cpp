#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include <cmath>

#include "backupelement.h"
#include "basetool.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "eyedroppertool.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

namespace {

const QSize kCanvas(400, 300);

// A transparent 100 x 100 key at (-50, -50) with the black outline of the
// square (-20, -20)..(20, 20).
BitmapImage outlinedKey(Object* object)
{
    BitmapImage key(object, QRect(-50, -50, 100, 100), QColor(0, 0, 0, 0));
    for (int i = -20; i <= 20; ++i)
        for (QPoint p : {QPoint(i, -20), QPoint(i, 20), QPoint(-20, i), QPoint(20, i)})
            key.setPixel(p, qRgba(0, 0, 0, 255));
    return key;
}

// The square (-s, -s)..(s, s) as four strokes meeting at the corners.
void addSquare(VectorImage& frame, double s, bool invisible = false)
{
    const QList<QList<QPointF>> sides = {{QPointF(-s, -s), QPointF(0, -s), QPointF(s, -s)},
                                         {QPointF(s, -s), QPointF(s, 0), QPointF(s, s)},
                                         {QPointF(s, s), QPointF(0, s), QPointF(-s, s)},
                                         {QPointF(-s, s), QPointF(-s, 0), QPointF(-s, -s)}};
    for (const QList<QPointF>& side : sides) {
        BezierCurve curve(side);
        curve.setWidth(2);
        curve.setInvisibility(invisible);
        frame.curves.append(curve);
    }
    frame.setModified(true);
}

}

// The bucket and the eyedropper driven by the mouse on a shown canvas:
// bitmap fills (into the layer below too) and their undo, vector areas filled
// and removed, the fill's error box, and colours picked from both kinds.
class TestBucketEyedropper : public QObject
{
    Q_OBJECT

    struct Host : guitest::CanvasHost
    {
        explicit Host(ToolType tool)
        {
            show(kCanvas.width(), kCanvas.height());
            editor.setTool(tool);
        }
        // The pixel showing canvas point p.
        QPointF pixel(QPointF p) const { return canvas()->getTempView().map(p); }
        void hoverAt(QPointF point) { hover(pixel(point)); }
        // A click at canvas point p; the release may land elsewhere.
        void click(QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            clickPixels(pixel(point), pixel(point), modifiers);
        }
        void clickPixels(QPointF press, QPointF release, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton, modifiers);
            mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, modifiers);
            mouse(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton, modifiers);
        }
        BitmapImage* key(int layer) const
        {
            return static_cast<LayerBitmap*>(editor.object->getLayer(layer))->getLastBitmapImageAtFrame(1, 0);
        }
        VectorImage* drawing() const { return vector()->getLastVectorImageAtFrame(1, 0); }
        // Starts from a saved state: nothing modified, no undo records.
        void settle()
        {
            editor.clearBackup();
            editor.object->modified = false;
        }
    };

    // Answers the fill's error box, keeping its title and text.
    struct ErrorBox
    {
        ErrorBox()
        {
            guitest::answerModal([this](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                title = box->windowTitle();
                text = box->text();
                box->button(QMessageBox::Ok)->click();
            });
        }
        QString title;
        QString text;
    };

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    void init() { guitest::resetSettings(); }

    // A click inside the outline fills it with its rim in the current colour
    // and nothing outside; the undo takes the fill away again.
    void bitmapRegion()
    {
        Host host(BUCKET);
        *host.key(0) = outlinedKey(host.editor.object);
        host.editor.currentLayer = 0;
        host.editor.currentColour = QColor(0, 0, 255);
        host.settle();
        host.click(QPointF(3.5, -7.5));
        const QRgb blue = qRgba(0, 0, 255, 255);
        BitmapImage* key = host.key(0);
        QCOMPARE(key->pixel(0, 0), blue);
        QCOMPARE(key->pixel(19, -19), blue);
        QCOMPARE(key->pixel(20, 0), blue);      // the rim on the outline
        QCOMPARE(key->pixel(21, 0), 0u);        // outside
        QCOMPARE(key->pixel(-20, -20), qRgba(0, 0, 0, 255)); // a corner no run touches
        QVERIFY(host.editor.object->modified);
        QCOMPARE(host.editor.backupList.size(), 1);
        QCOMPARE(host.editor.backupList.first()->undoText, QStringLiteral("Bucket"));
        // The canvas shows it.
        QTRY_COMPARE(host.canvas()->grab().toImage().pixel(host.pixel(QPointF(5.5, 5.5)).toPoint()), blue);
        host.editor.undo();
        QCOMPARE(host.key(0)->pixel(0, 0), 0u);
    }

    // Pixels below the tolerance 100 from the clicked one belong to the
    // region: a step of 4 per channel (64) joins, one of 5 (100) stops it.
    void tolerance_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("joins");
        QTest::newRow("distance 64") << 4 << true;
        QTest::newRow("distance 100") << 5 << false;
    }
    void tolerance()
    {
        QFETCH(int, step);
        QFETCH(bool, joins);
        Host host(BUCKET);
        BitmapImage key(host.editor.object, QRect(0, 0, 40, 10), QColor(100, 100, 100, 200));
        for (int y = 0; y < 10; ++y)
            for (int x = 20; x < 40; ++x)
                key.image->setPixel(x, y, qRgba(100 + step, 100 + step, 100 + step, 200 + step));
        *host.key(0) = key;
        host.editor.currentColour = QColor(255, 0, 0);
        host.click(QPointF(5.5, 5.5));
        QCOMPARE(host.key(0)->pixel(30, 5), joins ? qRgba(255, 0, 0, 255) : qRgba(100 + step, 100 + step, 100 + step, 200 + step));
    }

    // The fill starts at the pixel under the pointer, also where the pointer
    // lies in the right half of a pixel left of the origin (zoomed in): a
    // click just left of a one-pixel line fills the left side, not the line.
    void seedUnderThePointer()
    {
        Host host(BUCKET);
        host.canvas()->setMyView(QTransform::fromScale(4, 4));
        host.canvas()->updateAllFrames();
        BitmapImage key(host.editor.object, QRect(-10, -10, 20, 20), QColor(0, 0, 0, 0));
        for (int y = -10; y < 10; ++y)
            key.setPixel(0, y, qRgba(0, 0, 0, 255));
        *host.key(0) = key;
        host.editor.currentColour = QColor(255, 0, 0);
        host.click(QPointF(-0.3, 2.3));
        QCOMPARE(host.key(0)->pixel(-5, 2), qRgba(255, 0, 0, 255));
        QCOMPARE(host.key(0)->pixel(5, 2), 0u);
    }

    // A fill that finds nothing to paint (an empty key, a click beside the
    // key) changes nothing and leaves the document unmodified.
    void bitmapNothingToFill_data()
    {
        QTest::addColumn<bool>("emptyKey");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("empty key") << true << QPointF(0.5, 0.5);
        QTest::newRow("beside the key") << false << QPointF(80.5, 0.5);
        QTest::newRow("the fill colour already") << false << QPointF(-30.5, -30.5);
    }
    void bitmapNothingToFill()
    {
        QFETCH(bool, emptyKey);
        QFETCH(QPointF, at);
        Host host(BUCKET);
        if (!emptyKey)
            *host.key(0) = BitmapImage(host.editor.object, QRect(-50, -50, 100, 100), QColor(0, 0, 255));
        host.editor.currentColour = QColor(0, 0, 255);
        const QRect before = host.key(0)->boundaries;
        host.settle();
        host.click(at);
        QVERIFY(!host.editor.object->modified);
        QCOMPARE(host.editor.lastModifiedLayer, -1);
        if (emptyKey)
            QCOMPARE(host.key(0)->boundaries, before);
    }

    // On a bitmap layer above another bitmap layer the colour goes into the
    // lower key (under the lines), the region comes from the current one, and
    // the undo step holds the lower key, so undo takes the fill away. Over a
    // vector layer the fill goes into the current key.
    void fillsTheLayerBelow()
    {
        Host host(BUCKET);
        Object* object = host.editor.object;
        object->addNewBitmapLayer();
        host.editor.moveLayer(object->getLayerCount() - 1, 1);
        QCOMPARE(host.editor.currentLayer, 1);
        QCOMPARE(object->getLayer(0)->type, int(Layer::BITMAP));
        *host.key(1) = outlinedKey(object);
        host.editor.currentColour = QColor(255, 0, 0);
        host.settle();
        host.click(QPointF(0.5, 0.5));
        QCOMPARE(host.key(0)->pixel(0, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(host.key(0)->pixel(30, 0), 0u);
        QCOMPARE(host.key(1)->pixel(0, 0), 0u);
        QCOMPARE(host.editor.lastModifiedLayer, 0);
        QCOMPARE(host.editor.backupList.size(), 1);
        QCOMPARE(host.editor.backupList.first()->layer, 0);
        host.editor.undo();
        QCOMPARE(host.key(0)->pixel(0, 0), 0u);
        QCOMPARE(host.key(1)->pixel(0, 0), 0u);

        // The bitmap layer over the camera layer fills itself.
        host.editor.newBitmapLayer();
        const int top = object->getLayerCount() - 1;
        QCOMPARE(host.editor.currentLayer, top);
        *host.key(top) = outlinedKey(object);
        host.click(QPointF(0.5, 0.5));
        QCOMPARE(host.key(top)->pixel(0, 0), qRgba(255, 0, 0, 255));
    }

    // A click inside a closed shape of strokes adds an area with the brush's
    // colour number (the bucket's own number only shows in the palette);
    // Alt+click removes it again, Alt with another key fills instead.
    void vectorAreaFilledAndRemoved()
    {
        Host host(BUCKET);
        host.editor.setCurrentLayer(1);
        addSquare(*host.drawing(), 40);
        host.canvas()->getTool(BRUSH)->properties.colourNumber = 3;
        host.editor.selectVectorColourNumber(5); // the bucket's number
        QCOMPARE(host.canvas()->getTool(BUCKET)->properties.colourNumber, 5);
        host.settle();
        host.click(QPointF(10, 12));
        VectorImage* drawing = host.drawing();
        QCOMPARE(drawing->areas.size(), 1);
        QCOMPARE(drawing->areas.first().colourNumber, 3);
        QSet<int> curves;
        for (const VertexRef& ref : drawing->areas.first().vertex)
            curves << ref.curveNumber;
        QCOMPARE(curves, (QSet<int>{0, 1, 2, 3}));
        QCOMPARE(drawing->getColourNumber(QPointF(-30, 30)), 3);
        QCOMPARE(drawing->getFirstSelectedCurve(), -1);
        QVERIFY(host.editor.object->modified);
        QCOMPARE(host.editor.backupList.first()->undoText, QStringLiteral("Bucket"));
        // The area is on the canvas, in the palette's colour 3.
        const QRgb shown = host.canvas()->grab().toImage().pixel(host.pixel(QPointF(-10, 10)).toPoint());
        QCOMPARE(QColor(shown), host.editor.object->getColour(3).colour);

        host.click(QPointF(10, 12), Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(host.drawing()->areas.size(), 2);
        host.settle();
        host.click(QPointF(10, 12), Qt::AltModifier);
        QCOMPARE(host.drawing()->areas.size(), 1);
        QVERIFY(host.editor.object->modified);
        host.settle();
        host.click(QPointF(90, 90), Qt::AltModifier);
        QCOMPARE(host.drawing()->areas.size(), 1);
        QVERIFY(!host.editor.object->modified);
        // The undo brings back the frame the Alt+click changed.
        host.click(QPointF(10, 12), Qt::AltModifier);
        QCOMPARE(host.drawing()->areas.size(), 0);
        host.editor.undo();
        QCOMPARE(host.drawing()->areas.size(), 1);
    }

    // A gap in the outline, a click beside every shape, a release outside the
    // widget: the box tells why, the frame keeps its areas and its selection
    // is cleared, and the document stays unmodified.
    void fillErrors_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("release");
        const QPointF inside(200 + 10, 150 + 12);
        QTest::newRow("gap") << 8 << inside << inside;
        QTest::newRow("outside every shape") << 0 << QPointF(330, 60) << QPointF(330, 60);
        QTest::newRow("released right of the widget") << 0 << inside << QPointF(450, 162);
        QTest::newRow("released above the widget") << 0 << inside << QPointF(210, -30);
    }
    void fillErrors()
    {
        QFETCH(int, gap);
        QFETCH(QPointF, press);
        QFETCH(QPointF, release);
        Host host(BUCKET);
        host.editor.setCurrentLayer(1);
        addSquare(*host.drawing(), 40);
        if (gap)
            host.drawing()->curves[0] = BezierCurve(QList<QPointF>{QPointF(-40, -40), QPointF(40 - gap, -40)});
        host.settle();
        ErrorBox box;
        host.clickPixels(press, release);
        QTRY_COMPARE(box.title, QStringLiteral("Flood fill error"));
        QCOMPARE(box.text, QStringLiteral("There is a gap in your drawing (or maybe you have zoomed too much)."
                                          "<br><br>Error: Out of bound."));
        QCOMPARE(host.drawing()->areas.size(), 0);
        QCOMPARE(host.drawing()->getFirstSelectedCurve(), -1);
        QVERIFY(!host.editor.object->modified);
    }

    // Points that meet in the raster but not within the join distance: the
    // second message, with the boundary points shown selected meanwhile.
    void noRootIndex()
    {
        Host host(BUCKET);
        host.editor.setCurrentLayer(1);
        VectorImage* drawing = host.drawing();
        drawing->curves.append(BezierCurve(QList<QPointF>{QPointF(-30, -30), QPointF(30, -30), QPointF(30, 30), QPointF(-30, 30)}));
        drawing->curves.append(BezierCurve(QList<QPointF>{QPointF(-25, 32), QPointF(-25, -34)}));
        drawing->setModified(true);
        host.settle();
        int selectedMeanwhile = 0;
        QString text;
        guitest::answerModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            text = box->text();
            for (const VertexRef& ref : host.drawing()->getAllVertices())
                selectedMeanwhile += host.drawing()->isSelected(ref) ? 1 : 0;
            box->button(QMessageBox::Ok)->click();
        });
        host.click(QPointF(0, 0));
        QTRY_VERIFY(!text.isEmpty());
        QCOMPARE(text, QStringLiteral("Sorry! This doesn't always work.Please try again (zoom a bit, click at another "
                                      "location... )<br>if it doesn't work, zoom a bit and check that your paths are "
                                      "connected by pressing F1.).<br><br>Error: Could not find the root index."));
        QVERIFY(selectedMeanwhile > 0);
        for (const VertexRef& ref : host.drawing()->getAllVertices())
            QVERIFY(!host.drawing()->isSelected(ref));
        QVERIFY(!host.editor.object->modified);
    }

    // A click on a stroke does nothing and says nothing; invisible strokes
    // bound a region only while thin lines are shown.
    void strokesInTheRaster()
    {
        Host host(BUCKET);
        host.editor.setCurrentLayer(1);
        addSquare(*host.drawing(), 40);
        host.settle();
        host.click(QPointF(0, -40));
        QCOMPARE(host.drawing()->areas.size(), 0);
        QVERIFY(!host.editor.object->modified);

        host.drawing()->clear();
        addSquare(*host.drawing(), 40, true);
        ErrorBox box;
        host.click(QPointF(10, 12));
        QTRY_VERIFY(box.text.endsWith(QLatin1String("Out of bound.")));
        host.canvas()->toggleThinLines();
        host.click(QPointF(10, 12));
        QCOMPARE(host.drawing()->areas.size(), 1);
    }

    // A 50% red picks red at full opacity, unpremultiplied; a transparent
    // pixel picks nothing; the pixel is the one under the pointer, left of
    // and above the origin too (zoomed in, where the pointer lies between
    // canvas units).
    void eyedropperOnBitmap_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QColor>("picked");
        QTest::newRow("half red") << QPointF(3.5, 3.5) << QColor(255, 0, 0);
        QTest::newRow("transparent") << QPointF(-3.5, -3.5) << QColor(10, 20, 30);
        QTest::newRow("left of the origin") << QPointF(-0.25, 3.5) << QColor(0, 255, 0);
        QTest::newRow("above the origin") << QPointF(3.5, -0.25) << QColor(0, 0, 255);
        QTest::newRow("outside the key") << QPointF(30.5, 3.5) << QColor(10, 20, 30);
    }
    void eyedropperOnBitmap()
    {
        QFETCH(QPointF, at);
        QFETCH(QColor, picked);
        Host host(EYEDROPPER);
        host.canvas()->setMyView(QTransform::fromScale(4, 4));
        host.canvas()->updateAllFrames();
        // Painted by the program, so premultiplied: 50% red is (128, 0, 0, 128).
        BitmapImage key(host.editor.object, QRect(-20, -20, 40, 40), QColor(0, 0, 0, 0));
        key.drawRect(QRectF(0, 0, 20, 20), QPen(Qt::NoPen), QBrush(QColor(255, 0, 0, 128)),
                     QPainter::CompositionMode_Source, false);
        key.setPixel(-1, 3, qRgba(0, 255, 0, 255));
        key.setPixel(3, -1, qRgba(0, 0, 255, 255));
        QCOMPARE(key.pixel(3, 3), qRgba(128, 0, 0, 128));
        *host.key(0) = key;
        host.editor.currentLayer = 0;
        host.editor.currentColour = QColor(10, 20, 30);
        host.settle();
        QSignalSpy announced(&host.editor, &Editor::penColorValueChange);
        host.click(at);
        QCOMPARE(host.editor.currentColour, picked);
        QCOMPARE(announced.size(), picked == QColor(10, 20, 30) ? 0 : 1);
        QVERIFY(!host.editor.object->modified);
        QCOMPARE(host.editor.backupList.size(), 0);
    }

    // The stroke or else the area under the pointer gives its colour number
    // to the pencil, the pen and the brush, and the palette shows it; a
    // stroke is painted over the areas, so on the area's edge it wins.
    // Outside every stroke and area nothing changes.
    void eyedropperOnVector_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("picked");
        QTest::newRow("outside") << QPointF(70, 70) << 1;
        QTest::newRow("inside the area") << QPointF(10, 10) << 6;
        QTest::newRow("on a stroke of its edge") << QPointF(39.8, 10) << 4;
        QTest::newRow("beside the stroke") << QPointF(42, 10) << 1;
        QTest::newRow("on an invisible stroke") << QPointF(-40, 10) << 6;
    }
    void eyedropperOnVector()
    {
        QFETCH(QPointF, at);
        QFETCH(int, picked);
        Host host(EYEDROPPER);
        host.editor.setCurrentLayer(1);
        addSquare(*host.drawing(), 40);
        for (BezierCurve& curve : host.drawing()->curves)
            curve.setColourNumber(4);
        host.drawing()->curves[3].setInvisibility(true);
        QList<VertexRef> loop;
        for (int c = 0; c < 4; ++c)
            loop << VertexRef(c, -1) << VertexRef(c, 0);
        host.drawing()->addArea(BezierArea(loop, 6));
        for (ToolType tool : {PENCIL, PEN, BRUSH})
            host.canvas()->getTool(tool)->properties.colourNumber = 1;
        host.click(at);
        for (ToolType tool : {PENCIL, PEN, BRUSH})
            QCOMPARE(host.canvas()->getTool(tool)->properties.colourNumber, picked);
        if (picked != 1)
            QCOMPARE(host.editor.currentColour, host.editor.object->getColour(picked).colour);
    }

    // Hovering shows the colour under the pointer in the cursor (with its
    // alpha), whatever the cursor setting; elsewhere the tool's own cursor.
    void eyedropperHover()
    {
        Host host(EYEDROPPER);
        auto* tool = static_cast<EyedropperTool*>(host.canvas()->getTool(EYEDROPPER));
        BitmapImage key(host.editor.object, QRect(0, 0, 10, 10), QColor(0, 0, 0, 0));
        key.drawRect(QRectF(0, 0, 5, 10), QPen(Qt::NoPen), QBrush(QColor(0, 128, 255, 128)),
                     QPainter::CompositionMode_Source, false);
        *host.key(0) = key;
        host.editor.currentLayer = 0;
        host.hoverAt(QPointF(2.5, 2.5));
        QCOMPARE(host.canvas()->cursor().shape(), Qt::BitmapCursor);
        const QImage swatch = host.canvas()->cursor().pixmap().toImage();
        QCOMPARE(swatch.size(), QSize(32, 32));
        QCOMPARE(host.canvas()->cursor().hotSpot(), QPoint(0, 15));
        const QColor shown = swatch.pixelColor(24, 24);
        QCOMPARE(shown.alpha(), 128);
        QVERIFY(qAbs(shown.blue() - 255) <= 2 && qAbs(shown.green() - 128) <= 2 && shown.red() == 0);
        QCOMPARE(swatch.pixelColor(16, 24), QColor(Qt::black));
        host.hoverAt(QPointF(7.5, 2.5));
        QCOMPARE(host.canvas()->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(tool->cursor().shape(), Qt::CrossCursor);
    }
};

TARVIK_GUI_TEST_MAIN(TestBucketEyedropper)
#include "tst_bucketeyedropper.moc"
