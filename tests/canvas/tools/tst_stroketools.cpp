#include <QMouseEvent>
#include <QTabletEvent>
#include <QtTest>

#include <cmath>

#include "backupelement.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "brushtool.h"
#include "editor.h"
#include "erasertool.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "penciltool.h"
#include "pentool.h"
#include "scribblearea.h"
#include "vectorimage.h"

namespace {

const QColor strokeColour(200, 30, 10);

// The canvas shown at 400 x 300: canvas point (0, 0) is pixel (200, 150).
struct Host : guitest::CanvasHost
{
    Host()
    {
        show(400, 300);
        editor.setBitmapColour(strokeColour);
    }
    QPointF pixel(QPointF point) const { return point + QPointF(200, 150); }
    void mouseAt(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at = pixel(point);
        QMouseEvent event(type, at, canvas()->mapToGlobal(at.toPoint()), button, buttons, modifiers);
        QCoreApplication::sendEvent(canvas(), &event);
    }
    void tabletAt(QEvent::Type type, QPointF point, qreal pressure,
                QTabletEvent::PointerType pointer = QTabletEvent::Pen)
    {
        const QPointF at = pixel(point);
        const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent event(type, at, canvas()->mapToGlobal(at.toPoint()), QTabletEvent::Stylus, pointer,
                           pressure, 0, 0, 0, 0, 0, Qt::NoModifier, 1, button, buttons);
        QCoreApplication::sendEvent(canvas(), &event);
    }
    // Input at canvas points: a stroke with the mouse.
    void strokeAt(QPointF from, QPointF to, int steps = 10)
    {
        QList<QPointF> pixels;
        for (const QPointF& point : guitest::strokeLine(from, to, steps))
            pixels << pixel(point);
        guitest::drawStroke(canvas(), pixels);
    }
    // The same with a stylus at one pressure: each tablet event is followed
    // by the mouse event Qt would make of it.
    void tabletStroke(QPointF from, QPointF to, qreal pressure, int steps = 10)
    {
        mouseAt(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        tabletAt(QEvent::TabletPress, from, pressure);
        mouseAt(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = from + (to - from) * (double(i) / steps);
            tabletAt(QEvent::TabletMove, at, pressure);
            mouseAt(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        }
        tabletAt(QEvent::TabletRelease, to, pressure);
        mouseAt(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void use(ToolType type) { editor.setTool(type); }
    BaseTool* tool(ToolType type) const { return canvas()->getTool(type); }
    BitmapImage* key() const { return bitmap()->getBitmapImageAtFrame(1); }
    VectorImage* drawing() const { return vector()->getVectorImageAtFrame(1); }
    QStringList undoLabels() const
    {
        QStringList labels;
        for (const BackupElement* element : qAsConst(editor.backupList))
            labels << element->undoText;
        return labels;
    }
};

QRgb premultiplied(QColor colour)
{
    return qPremultiply(colour.rgba());
}

// Opaque (overlapping soft dabs may leave a step short of it) and of the
// stroke's colour.
bool isStrokeColour(QRgb value)
{
    const QColor colour = QColor::fromRgba(qUnpremultiply(value));
    return qAlpha(value) >= 250 && std::abs(colour.red() - strokeColour.red()) <= 2
           && std::abs(colour.green() - strokeColour.green()) <= 2
           && std::abs(colour.blue() - strokeColour.blue()) <= 2;
}

double currentWidth(BaseTool* tool)
{
    switch (tool->type()) {
    case PENCIL: return static_cast<PencilTool*>(tool)->currentWidth;
    case PEN: return static_cast<PenTool*>(tool)->currentWidth;
    case BRUSH: return static_cast<BrushTool*>(tool)->currentWidth;
    case ERASER: return static_cast<EraserTool*>(tool)->currentWidth;
    default: return -1;
    }
}

}

// The pencil, pen, brush and eraser driven by synthesised mouse and tablet
// input on a shown canvas: bitmap strokes committed into the key, vector
// strokes turned into curves or erased points, pressure, undo steps.
class TestStrokeTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    void init() { guitest::resetSettings(); }

    // --- Bitmap layers ----------------------------------------------------

    void bitmapStrokes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("width");
        // How far from the line nothing may be drawn.
        QTest::addColumn<int>("clear");
        QTest::newRow("pencil") << int(PENCIL) << 4.0 << 6;
        QTest::newRow("pen") << int(PEN) << 4.0 << 6;
        // Dabs 83 wide (48 + 70 / 2).
        QTest::newRow("brush") << int(BRUSH) << 48.0 << 43;
    }
    // The stroke's colour along the path, nothing beside it, one undo step
    // under the tool's name that takes the key back, an empty buffer after.
    void bitmapStrokes()
    {
        QFETCH(int, kind);
        QFETCH(double, width);
        QFETCH(int, clear);
        Host host;
        host.use(ToolType(kind));
        host.tool(ToolType(kind))->properties.width = width;
        host.strokeAt(QPointF(-50, 0), QPointF(50, 0));

        BitmapImage* key = host.key();
        for (int x : {-30, -10, 10, 30, 45}) {
            QVERIFY2(isStrokeColour(key->pixel(x, 0)), qPrintable(QString::number(key->pixel(x, 0), 16)));
            QCOMPARE(key->pixel(x, clear), 0u);
            QCOMPARE(key->pixel(x, -clear - 1), 0u);
        }
        QCOMPARE(key->pixel(60 + clear, 0), 0u);
        QVERIFY(host.canvas()->getBufferImage()->boundaries.isEmpty());
        QCOMPARE(host.canvas()->getBufferDamage(), QRect());
        QCOMPARE(host.undoLabels(), QStringList{BaseTool::TypeName(ToolType(kind))});
        QVERIFY(host.editor.object->modified);
        QVERIFY(host.bitmap()->frameModified.at(0));
        // The committed stroke is on screen too.
        QVERIFY(isStrokeColour(host.canvas()->grab().toImage().pixel(200, 150)));

        host.editor.undo();
        QCOMPARE(host.key()->pixel(0, 0), 0u);
    }

    // Each stroke is one step: two strokes, one undo takes the second away.
    void eachStrokeIsOneUndoStep()
    {
        Host host;
        host.use(PEN);
        host.tool(PEN)->properties.width = 4;
        host.strokeAt(QPointF(-50, 0), QPointF(50, 0));
        host.strokeAt(QPointF(-50, 40), QPointF(50, 40));
        QCOMPARE(host.undoLabels(), (QStringList{"Pen", "Pen"}));
        host.editor.undo();
        QCOMPARE(host.key()->pixel(0, 0), premultiplied(strokeColour));
        QCOMPARE(host.key()->pixel(0, 40), 0u);
        host.editor.undo();
        QCOMPARE(host.key()->pixel(0, 0), 0u);
        host.editor.redo();
        host.editor.redo();
        QCOMPARE(host.key()->pixel(0, 40), premultiplied(strokeColour));
    }

    // An opaque eraser stroke leaves fully transparent pixels; the rest of
    // the key stays.
    void eraserOnABitmap()
    {
        Host host;
        *host.key() = BitmapImage(host.editor.object, QRect(-100, -100, 200, 200), QColor(0, 0, 255));
        host.use(ERASER);
        host.tool(ERASER)->properties.width = 10;
        host.strokeAt(QPointF(-50, 0), QPointF(50, 0));
        for (int x : {-30, 0, 30, 45}) {
            QCOMPARE(host.key()->pixel(x, 0), 0u);
            QCOMPARE(host.key()->pixel(x, 20), qRgb(0, 0, 255));
        }
        QCOMPARE(host.undoLabels(), QStringList{"Eraser"});
        host.editor.undo();
        QCOMPARE(host.key()->pixel(0, 0), qRgb(0, 0, 255));
    }

    void preserveAlpha_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("preserve");
        QTest::newRow("pencil, off") << int(PENCIL) << false;
        QTest::newRow("pencil, on") << int(PENCIL) << true;
        QTest::newRow("pen, on") << int(PEN) << true;
        QTest::newRow("brush, on") << int(BRUSH) << true;
    }
    // With preserve alpha the stroke shows only over existing pixels.
    void preserveAlpha()
    {
        QFETCH(int, kind);
        QFETCH(bool, preserve);
        Host host;
        // Opaque blue on the left half, nothing on the right.
        *host.key() = BitmapImage(host.editor.object, QRect(-100, -50, 100, 100), QColor(0, 0, 255));
        host.use(ToolType(kind));
        host.canvas()->setPreserveAlpha(preserve);
        if (kind != BRUSH)
            host.tool(ToolType(kind))->properties.width = 4;
        host.strokeAt(QPointF(-60, 0), QPointF(60, 0), 12);
        QCOMPARE(qAlpha(host.key()->pixel(-20, 0)), 255);
        QCOMPARE(qBlue(host.key()->pixel(-20, 0)) < 255, true);
        QCOMPARE(qAlpha(host.key()->pixel(20, 0)) > 0, !preserve);
    }

    // The sampler's first move only primes a stroke: a click leaves no mark
    // (but is still an undo step and a modification, as a commit).
    void aClickLeavesNoMark()
    {
        Host host;
        host.use(PEN);
        guitest::drawStroke(host.canvas(), {host.pixel(QPointF(0, 0))});
        QVERIFY(host.key()->boundaries.isEmpty());
        QCOMPARE(host.undoLabels(), QStringList{"Pen"});
    }

    // --- Pressure ---------------------------------------------------------

    void pressure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("pressureSwitch");
        // 0 mouse, 1 stylus, 2 puck.
        QTest::addColumn<int>("device");
        QTest::addColumn<double>("pressure");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("expected");
        QTest::newRow("pen, stylus 0.5") << int(PEN) << true << 1 << 0.5 << 2.0 << 2.0;
        QTest::newRow("pen, stylus 1") << int(PEN) << true << 1 << 1.0 << 2.0 << 4.0;
        QTest::newRow("pen, mouse") << int(PEN) << true << 0 << 1.0 << 2.0 << 2.0;
        QTest::newRow("pen, switch off") << int(PEN) << false << 1 << 0.5 << 2.0 << 2.0;
        QTest::newRow("pen, puck") << int(PEN) << true << 2 << 0.5 << 2.0 << 2.0;
        QTest::newRow("brush, stylus 0.5") << int(BRUSH) << true << 1 << 0.5 << 48.0 << 24.0;
        QTest::newRow("brush, switch off") << int(BRUSH) << false << 1 << 0.5 << 48.0 << 48.0;
        QTest::newRow("eraser, switch off") << int(ERASER) << false << 1 << 0.5 << 24.0 << 12.0;
        QTest::newRow("eraser, puck") << int(ERASER) << true << 2 << 0.5 << 24.0 << 24.0;
        QTest::newRow("pencil, stylus 0.3") << int(PENCIL) << true << 1 << 0.3 << 1.0 << 1.0;
    }
    // The width of the stroke as the press leaves it, from a tablet or the mouse.
    void pressure()
    {
        QFETCH(int, kind);
        QFETCH(bool, pressureSwitch);
        QFETCH(int, device);
        QFETCH(double, pressure);
        QFETCH(double, width);
        QFETCH(double, expected);
        Host host;
        host.use(ToolType(kind));
        host.canvas()->setPressure(pressureSwitch);
        BaseTool* tool = host.tool(ToolType(kind));
        tool->properties.width = width;
        host.mouseAt(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton, Qt::NoButton);
        if (device != 0)
            host.tabletAt(QEvent::TabletPress, QPointF(0, 0), pressure,
                        device == 1 ? QTabletEvent::Pen : QTabletEvent::Cursor);
        host.mouseAt(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(currentWidth(tool), expected);
        if (device != 0)
            host.tabletAt(QEvent::TabletRelease, QPointF(0, 0), pressure);
        host.mouseAt(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton);
    }

    void pressureWidensThePen_data()
    {
        QTest::addColumn<double>("pressure");
        QTest::addColumn<bool>("wide");
        QTest::newRow("full") << 1.0 << true;
        QTest::newRow("light") << 0.25 << false;
    }
    // Pen width 2: full pressure draws 4 wide, a quarter 1 wide.
    void pressureWidensThePen()
    {
        QFETCH(double, pressure);
        QFETCH(bool, wide);
        Host host;
        host.use(PEN);
        host.tool(PEN)->properties.width = 2;
        host.tabletStroke(QPointF(-50, 0), QPointF(50, 0), pressure);
        QCOMPARE(qAlpha(host.key()->pixel(0, 0)) > 0, true);
        // Row 1 spans y 1 to 2: inside a stroke 4 wide about y 0.
        QCOMPARE(qAlpha(host.key()->pixel(0, 1)) == 255, wide);
        QCOMPARE(host.key()->pixel(0, 3), 0u);
    }

    // --- Width drag --------------------------------------------------------

    // A Shift drag of 10 pixels takes the pencil from 1 to (sqrt(100) + 10)^2
    // / 100 = 4; it draws nothing and records nothing, and the next stroke
    // is 4 wide.
    void widthDragThenStroke()
    {
        Host host;
        host.use(PENCIL);
        host.mouseAt(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton, Qt::NoButton);
        host.mouseAt(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        host.mouseAt(QEvent::MouseMove, QPointF(5, 0), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        host.mouseAt(QEvent::MouseMove, QPointF(10, 0), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        host.mouseAt(QEvent::MouseButtonRelease, QPointF(10, 0), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        QCOMPARE(host.tool(PENCIL)->properties.width, 4.0);
        QVERIFY(host.key()->boundaries.isEmpty());
        QVERIFY(host.undoLabels().isEmpty());

        host.strokeAt(QPointF(-50, 0), QPointF(50, 0));
        QCOMPARE(qAlpha(host.key()->pixel(0, 1)), 255);
        QCOMPARE(qAlpha(host.key()->pixel(0, -2)), 255);
        QCOMPARE(host.key()->pixel(0, 4), 0u);
    }

    // --- Brush dabs ----------------------------------------------------------

    void brushDabs_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("feather");
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<double>("lastDab");
        // Dabs 59 / 4 = 14.75 apart.
        QTest::newRow("48/70, short") << 48.0 << 70.0 << QList<double>{10} << 0.0;
        QTest::newRow("48/70, short then on") << 48.0 << 70.0 << QList<double>{10, 20} << 14.75;
        QTest::newRow("48/70, three more") << 48.0 << 70.0 << QList<double>{20, 60} << 59.0;
        // The reset values: dabs 107.5 / 4 apart.
        QTest::newRow("15/200") << 15.0 << 200.0 << QList<double>{30} << 26.875;
    }
    // Dabs go from the last one by the spacing; a segment shorter than it
    // draws nothing and the distance carries over.
    void brushDabs()
    {
        QFETCH(double, width);
        QFETCH(double, feather);
        QFETCH(QList<double>, moves);
        QFETCH(double, lastDab);
        Host host;
        host.use(BRUSH);
        auto* brush = static_cast<BrushTool*>(host.tool(BRUSH));
        brush->properties.width = width;
        brush->properties.feather = feather;
        host.mouseAt(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton, Qt::NoButton);
        host.mouseAt(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(brush->lastBrushPoint, QPointF(0, 0));
        for (double x : moves)
            host.mouseAt(QEvent::MouseMove, QPointF(x, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(brush->lastBrushPoint.x(), lastDab);
        QCOMPARE(brush->lastBrushPoint.y(), 0.0);
        const QRect drawn = host.canvas()->getBufferDamage();
        if (lastDab == 0.0) {
            QVERIFY(drawn.isEmpty());
        } else {
            // The last dab's square, width + feather / 2 wide.
            const double reach = (width + feather / 2) / 2;
            QVERIFY(std::abs(drawn.right() - (lastDab + reach)) <= 2);
        }
        host.mouseAt(QEvent::MouseButtonRelease, QPointF(moves.last(), 0), Qt::LeftButton, Qt::NoButton);
    }

    // --- Vector layers ----------------------------------------------------

    // The pencil's curve is invisible and 0 wide in its colour; the press
    // turns thin lines on so that it shows.
    void pencilOnAVectorLayer()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.use(PENCIL);
        host.tool(PENCIL)->properties.colourNumber = 3;
        QVERIFY(!host.canvas()->showThinLines());
        host.strokeAt(QPointF(-50, 0), QPointF(50, 20));
        QVERIFY(host.canvas()->showThinLines());
        QCOMPARE(host.drawing()->curves.size(), 1);
        const BezierCurve& curve = host.drawing()->curves.first();
        QCOMPARE(curve.getWidth(), 0.0);
        QVERIFY(curve.isInvisible());
        QVERIFY(!curve.getVariableWidth());
        QCOMPARE(curve.getColourNumber(), 3);
        QVERIFY(QLineF(curve.getVertex(curve.getVertexSize() - 1), QPointF(50, 20)).length() < 1e-9);
        // The press chose the pencil's colour in the Editor.
        QCOMPARE(host.editor.currentColour, host.editor.object->getColour(3).colour);
        QVERIFY(host.canvas()->getBufferImage()->boundaries.isEmpty());
        QCOMPARE(host.undoLabels(), QStringList{"Pencil"});
        host.editor.undo();
        QVERIFY(host.drawing()->curves.isEmpty());
    }

    void penOnAVectorLayer_data()
    {
        QTest::addColumn<bool>("pressureSwitch");
        QTest::newRow("pressure on") << true;
        QTest::newRow("pressure off") << false;
    }
    // The pen's curve has its width and colour, is visible, and has variable
    // width exactly when the pressure switch is on. While it is drawn the
    // buffer holds a preview in widget pixels, gone at the release.
    void penOnAVectorLayer()
    {
        QFETCH(bool, pressureSwitch);
        Host host;
        host.editor.setCurrentLayer(1);
        host.use(PEN);
        host.canvas()->setPressure(pressureSwitch);
        host.tool(PEN)->properties.width = 3;
        host.tool(PEN)->properties.colourNumber = 5;
        host.mouseAt(QEvent::MouseMove, QPointF(-50, 0), Qt::NoButton, Qt::NoButton);
        host.mouseAt(QEvent::MouseButtonPress, QPointF(-50, 0), Qt::LeftButton, Qt::LeftButton);
        for (int x = -40; x <= 50; x += 10)
            host.mouseAt(QEvent::MouseMove, QPointF(x, 0), Qt::NoButton, Qt::LeftButton);
        const QRect preview = host.canvas()->getBufferDamage();
        QVERIFY(preview.contains(QPoint(200, 150)));
        QVERIFY(preview.contains(QPoint(240, 150)));
        host.mouseAt(QEvent::MouseButtonRelease, QPointF(50, 0), Qt::LeftButton, Qt::NoButton);
        QVERIFY(host.canvas()->getBufferImage()->boundaries.isEmpty());

        QCOMPARE(host.drawing()->curves.size(), 1);
        const BezierCurve& curve = host.drawing()->curves.first();
        QCOMPARE(curve.getWidth(), 3.0);
        QCOMPARE(curve.getFeather(), 0.0);
        QVERIFY(!curve.isInvisible());
        QCOMPARE(curve.getVariableWidth(), pressureSwitch);
        QCOMPARE(curve.getColourNumber(), 5);
        QVERIFY(host.vector()->frameModified.at(0));
        QCOMPARE(host.undoLabels(), QStringList{"Pen"});
        // The curve is drawn in its colour (colour 5 of the palette).
        QCOMPARE(host.canvas()->grab().toImage().pixel(200, 150), host.editor.object->getColour(5).colour.rgb());
    }

    // A stylus stroke with the pen on a vector layer: the curve keeps the
    // stylus's pressure at its points (its width follows it when drawn).
    void tabletPenOnAVectorLayer()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.use(PEN);
        host.canvas()->setPressure(true);
        host.tabletStroke(QPointF(-50, 0), QPointF(50, 0), 0.4);
        QCOMPARE(host.drawing()->curves.size(), 1);
        const BezierCurve& curve = host.drawing()->curves.first();
        QVERIFY(curve.getVariableWidth());
        for (int k = 0; k <= curve.getVertexSize(); ++k)
            QVERIFY2(std::abs(curve.getPressure(k) - 0.4) < 0.01, qPrintable(QString::number(curve.getPressure(k))));
    }

    // A brush stroke on a vector layer only shows a dashed guide: gone at
    // the release, and the frame unchanged.
    void brushOnAVectorLayer()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.use(BRUSH);
        host.mouseAt(QEvent::MouseMove, QPointF(-50, 0), Qt::NoButton, Qt::NoButton);
        host.mouseAt(QEvent::MouseButtonPress, QPointF(-50, 0), Qt::LeftButton, Qt::LeftButton);
        for (int x = -40; x <= 50; x += 10)
            host.mouseAt(QEvent::MouseMove, QPointF(x, 0), Qt::NoButton, Qt::LeftButton);
        QVERIFY(host.canvas()->getBufferDamage().contains(QPoint(220, 150)));
        host.mouseAt(QEvent::MouseButtonRelease, QPointF(50, 0), Qt::LeftButton, Qt::NoButton);
        QVERIFY(host.canvas()->getBufferImage()->boundaries.isEmpty());
        QVERIFY(host.drawing()->curves.isEmpty());
        // The guide is gone from the screen as well.
        QCOMPARE(host.canvas()->grab().toImage().pixel(220, 150),
                     host.canvas()->getCanvas().toImage().pixel(220, 150));
    }

    // The eraser removes the points its stroke passed over, and only those:
    // a point another tool (the smudge) left selected stays, still selected.
    void eraserOnAVectorLayer()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        VectorImage* drawing = host.drawing();
        drawing->curves << BezierCurve(QList<QPointF>{{-40, 0}, {-20, 0}, {0, 0}, {20, 0}, {40, 0}});
        drawing->curves << BezierCurve(QList<QPointF>{{0, 80}, {20, 80}, {40, 80}});
        drawing->setSelected(1, 0, true);
        host.use(ERASER);
        host.tool(ERASER)->properties.width = 24;
        host.strokeAt(QPointF(-5, 0), QPointF(5, 0), 2);

        // The first curve lost its middle point and is cut there.
        int points = 0;
        for (const BezierCurve& curve : qAsConst(drawing->curves)) {
            points += curve.getVertexSize() + 1;
            for (int v = -1; v < curve.getVertexSize(); ++v)
                QVERIFY(QLineF(curve.getVertex(v), QPointF(0, 0)).length() > 1);
        }
        QCOMPARE(points, 4 + 3);
        int kept = -1;
        for (int c = 0; c < drawing->curves.size(); ++c) {
            if (drawing->curves.at(c).getVertex(-1) == QPointF(0, 80))
                kept = c;
        }
        QVERIFY(kept != -1);
        QCOMPARE(drawing->getCurveSize(kept), 2);
        QVERIFY(drawing->isSelected(kept, 0));
        QCOMPARE(host.undoLabels(), QStringList{"Eraser"});
        host.editor.undo();
        QCOMPARE(host.drawing()->curves.size(), 2);
    }

    // Radii, tolerances and widths follow sqrt(|det|) of the view, not its
    // first term (0 at a quarter turn).
    void quarterTurnView()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.canvas()->setMyView(QTransform().rotate(90).scale(2, 2));
        host.canvas()->setView();
        VectorImage* drawing = host.drawing();
        drawing->curves << BezierCurve(QList<QPointF>{{0, 0}, {0, 3}, {0, 10}, {0, 30}});
        // Eraser 24 wide on screen: 6 canvas units at zoom 2. The view maps
        // canvas (0, y) to pixel (200 - 2y, 150).
        host.use(ERASER);
        host.tool(ERASER)->properties.width = 24;
        guitest::drawStroke(host.canvas(), {QPointF(200, 150), QPointF(199, 150), QPointF(200, 150)});
        int points = 0;
        for (const BezierCurve& curve : qAsConst(drawing->curves))
            points += curve.getVertexSize() + 1;
        QCOMPARE(points, 2);

        // The pen keeps the corner of an L drawn through the turned view.
        drawing->curves.clear();
        host.use(PEN);
        QList<QPointF> pixels = guitest::strokeLine(QPointF(100, 100), QPointF(100, 200), 10);
        pixels << guitest::strokeLine(QPointF(100, 200), QPointF(200, 200), 10).mid(1);
        guitest::drawStroke(host.canvas(), pixels);
        QCOMPARE(drawing->curves.size(), 1);
        QVERIFY(drawing->curves.first().getVertexSize() >= 2);
    }

    // --- Strokes cut short ------------------------------------------------

    // Leaving the tool mid-stroke ends the stroke as a release would; the
    // tool taken up draws nothing of a drag it did not start.
    void toolChangeMidStroke()
    {
        Host host;
        *host.key() = BitmapImage(host.editor.object, QRect(-100, -100, 200, 200), QColor(0, 0, 255));
        host.use(PEN);
        host.tool(PEN)->properties.width = 4;
        host.mouseAt(QEvent::MouseMove, QPointF(-50, 0), Qt::NoButton, Qt::NoButton);
        host.mouseAt(QEvent::MouseButtonPress, QPointF(-50, 0), Qt::LeftButton, Qt::LeftButton);
        for (int x = -40; x <= 0; x += 10)
            host.mouseAt(QEvent::MouseMove, QPointF(x, 0), Qt::NoButton, Qt::LeftButton);
        host.use(ERASER);
        QCOMPARE(host.key()->pixel(-20, 0), premultiplied(strokeColour));
        for (int x = 10; x <= 50; x += 10)
            host.mouseAt(QEvent::MouseMove, QPointF(x, 0), Qt::NoButton, Qt::LeftButton);
        host.mouseAt(QEvent::MouseButtonRelease, QPointF(50, 0), Qt::LeftButton, Qt::NoButton);
        // Nothing erased: neither the pen's stroke nor the key beyond it.
        QCOMPARE(host.key()->pixel(-20, 0), premultiplied(strokeColour));
        QCOMPARE(host.key()->pixel(30, 0), qRgb(0, 0, 255));
        QCOMPARE(host.undoLabels(), QStringList{"Pen"});
    }
};

TARVIK_GUI_TEST_MAIN(TestStrokeTools)
#include "tst_stroketools.moc"
