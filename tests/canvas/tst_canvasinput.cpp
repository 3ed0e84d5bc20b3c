#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "basetool.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "guitestutil.h"
#include "handtool.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "object.h"
#include "penciltool.h"
#include "scribblearea.h"
#include "strokemanager.h"
#include "vectorimage.h"

namespace {

// What reached a tool, in order, with the sampler's view of it at the time.
struct Log
{
    QStringList entries;
    QStringList take()
    {
        const QStringList taken = entries;
        entries.clear();
        return taken;
    }
};

QString point(QPointF p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// The real tool, recording each call before it runs.
template <typename Tool>
class Recording : public Tool
{
public:
    explicit Recording(Log* log) : log(log) {}

    void mousePressEvent(QMouseEvent* event) override
    {
        record("press", event);
        Tool::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        record("move", event);
        Tool::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        record("release", event);
        Tool::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        record("double", event);
        Tool::mouseDoubleClickEvent(event);
    }
    void adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice) override
    {
        log->entries << QStringLiteral("%1 adjust %2%3")
                            .arg(BaseTool::typeName())
                            .arg(pressure)
                            .arg(mouseDevice ? QStringLiteral(" mouse") : QString());
        Tool::adjustPressureSensitiveProperties(pressure, mouseDevice);
    }

private:
    void record(const char* what, QMouseEvent* event)
    {
        // The sampler has seen the event first: its position is the event's.
        log->entries << QStringLiteral("%1 %2 %3 buttons %4 sampler %5 pressure %6")
                            .arg(BaseTool::typeName(), QLatin1String(what), point(event->pos()))
                            .arg(int(event->buttons()))
                            .arg(point(this->getCurrentPixel()))
                            .arg(this->strokeManager->getPressure());
    }
    Log* log;
};

}

// The canvas's view operations and how it routes mouse, tablet, wheel and
// key input: to the sampler first, then the current tool or the hand, or to
// its own keys, the quick eraser and the width and feather drag.
class TestCanvasInput : public QObject
{
    Q_OBJECT

    struct Host : guitest::CanvasHost
    {
        // The recording pencil and hand in place of the canvas's own.
        void record()
        {
            canvas()->installTool(new Recording<PencilTool>(&log));
            canvas()->installTool(new Recording<HandTool>(&log));
        }
        bool tablet(QEvent::Type type, QPointF at, qreal pressure,
                    QTabletEvent::PointerType pointer = QTabletEvent::Pen)
        {
            const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
            QTabletEvent event(type, at, canvas()->mapToGlobal(at.toPoint()), QTabletEvent::Stylus, pointer,
                               pressure, 0, 0, 0, 0, 0, Qt::NoModifier, 1, button, buttons);
            QCoreApplication::sendEvent(canvas(), &event);
            return event.isAccepted();
        }
        qreal width(ToolType type) const { return canvas()->getTool(type)->properties.width; }

        Log log;
    };

    static bool near(qreal a, qreal b) { return std::abs(a - b) < 1e-9; }
    static bool near(QPointF a, QPointF b) { return near(a.x(), b.x()) && near(a.y(), b.y()); }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        qRegisterMetaType<ToolType>();
    }
    void init() { guitest::resetSettings(); }

    // --- View -------------------------------------------------------------

    void zoomRotateAndMirrorAboutTheCentre()
    {
        Host host;
        host.show(400, 300);
        ScribbleArea* canvas = host.canvas();
        // The centre stays put; one pixel beside it is 1/1.2 unit.
        canvas->zoom();
        QVERIFY(near(canvas->pixelToPoint(QPointF(200, 150)), QPointF(0, 0)));
        QVERIFY(near(canvas->pixelToPoint(QPointF(212, 150)), QPointF(10, 0)));
        canvas->zoom1();
        QVERIFY(near(canvas->pixelToPoint(QPointF(209.6, 150)), QPointF(10, 0)));
        canvas->recentre();

        // 20 degrees clockwise on screen: a point 10 to the right of the
        // centre is the canvas point turned back by 20 degrees.
        canvas->rotatecw();
        const double a = 20 * M_PI / 180;
        QVERIFY(near(canvas->pixelToPoint(QPointF(210, 150)), QPointF(10 * std::cos(a), -10 * std::sin(a))));
        canvas->rotateacw();
        QVERIFY(near(canvas->pixelToPoint(QPointF(210, 150)), QPointF(10, 0)));

        // Mirrors act after the user view; each undoes itself.
        canvas->toggleMirror();
        QVERIFY(near(canvas->pixelToPoint(QPointF(210, 160)), QPointF(-10, 10)));
        canvas->toggleMirrorV();
        QVERIFY(near(canvas->pixelToPoint(QPointF(210, 160)), QPointF(-10, -10)));
        canvas->toggleMirror();
        canvas->toggleMirrorV();
        QVERIFY(near(canvas->pixelToPoint(QPointF(210, 160)), QPointF(10, 10)));

        // Round trip through the view.
        canvas->setMyView(QTransform().rotate(33).scale(1.7, 1.7).translate(4, -9));
        canvas->setView();
        const QPointF p(123.5, 77.25);
        QVERIFY(near(canvas->getTempView().map(canvas->pixelToPoint(p)), p));
    }

    void ctrlWheelZooms_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("scale");
        QTest::newRow("ctrl up") << 120 << int(Qt::ControlModifier) << 1.2;
        QTest::newRow("ctrl down") << -120 << int(Qt::ControlModifier) << 0.8;
        QTest::newRow("ctrl+shift up") << 120 << int(Qt::ControlModifier | Qt::ShiftModifier) << 1.2;
        QTest::newRow("ctrl, no vertical turn") << 0 << int(Qt::ControlModifier) << 0.8;
        QTest::newRow("without ctrl") << 120 << int(Qt::NoModifier) << 1.0;
    }

    void ctrlWheelZooms()
    {
        QFETCH(int, delta);
        QFETCH(int, modifiers);
        QFETCH(double, scale);
        Host host;
        host.show(400, 300);
        const QPointF at(50, 50);
        QWheelEvent wheel(at, host.canvas()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(host.canvas(), &wheel);
        QCOMPARE(wheel.isAccepted(), scale != 1.0);
        QVERIFY(near(host.canvas()->getCentralView().m11(), scale));
        QVERIFY(near(host.canvas()->pixelToPoint(QPointF(200, 150)), QPointF(0, 0)));
    }

    // A resize drops the zoom and rotation of the commands; the user view
    // (the hand's pan and zoom) survives.
    void resizeRecentres()
    {
        Host host;
        host.show(400, 300);
        ScribbleArea* canvas = host.canvas();
        canvas->zoom();
        canvas->rotatecw();
        canvas->setMyView(QTransform::fromTranslate(10, 0));
        host.editor.resize(500, 360);
        QTRY_COMPARE(canvas->size(), QSize(500, 360));
        QCOMPARE(canvas->getCentralView(), QTransform::fromTranslate(250, 180));
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(10, 0));
        QVERIFY(near(canvas->pixelToPoint(QPointF(250, 180)), QPointF(-10, 0)));
    }

    // The hand's pending change is shown, then folded into the user view or
    // the camera key.
    void handTransformationIsFoldedIn()
    {
        Host host;
        host.show(400, 300);
        ScribbleArea* canvas = host.canvas();
        canvas->setMyView(QTransform::fromTranslate(5, 0));
        canvas->updateAllFrames();
        canvas->setTransformationMatrix(QTransform::fromTranslate(10, 0));
        QVERIFY(canvas->shouldUpdateAll());
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(5, 0));
        canvas->applyTransformationMatrix();
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(15, 0));
        QCOMPARE(canvas->getTransformationMatrix(), QTransform());
        QVERIFY(near(canvas->pixelToPoint(QPointF(215, 150)), QPointF(0, 0)));

        // On a camera layer the key of the current frame takes it, made there
        // when there is none; the user view stays.
        auto* camera = static_cast<LayerCamera*>(host.editor.object->getLayer(2));
        host.editor.setCurrentLayer(2);
        host.editor.scrubTo(4);
        canvas->setTransformationMatrix(QTransform::fromScale(2, 2));
        canvas->applyTransformationMatrix();
        QCOMPARE(camera->getIndexAtFrame(4), 1);
        QCOMPARE(camera->getViewAtFrame(4), QTransform::fromScale(2, 2));
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(15, 0));
        QCOMPARE(canvas->getView(), QTransform::fromScale(2, 2));
    }

    // --- Routing ----------------------------------------------------------

    void mouseReachesTheToolAfterTheSampler()
    {
        Host host;
        host.show();
        host.record();
        host.hover(QPointF(10, 10));
        host.press(QPointF(10, 10));
        host.drag(QPointF(20, 10));
        host.drag(QPointF(30, 12));
        QVERIFY(host.canvas()->isMouseInUse());
        host.release(QPointF(30, 12));
        QVERIFY(!host.canvas()->isMouseInUse());
        QCOMPARE(host.log.take(), QStringList({
                                      "Pencil move 10,10 buttons 0 sampler 10,10 pressure 0",
                                      "Pencil adjust 1 mouse",
                                      "Pencil press 10,10 buttons 1 sampler 10,10 pressure 1",
                                      "Pencil move 20,10 buttons 1 sampler 20,10 pressure 1",
                                      "Pencil move 30,12 buttons 1 sampler 30,12 pressure 1",
                                      "Pencil release 30,12 buttons 0 sampler 30,12 pressure 1",
                                  }));
        // The press point and the drag in canvas units (centred view).
        QCOMPARE(host.canvas()->dragOffset, QPointF(20, 2));
        QCOMPARE(host.canvas()->getStrokeManager()->getLastPressPixel(), QPointF(10, 10));
    }

    void tabletPressureReachesTheTool_data()
    {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<QString>("device");
        QTest::newRow("stylus") << int(QTabletEvent::Pen) << QString();
        QTest::newRow("puck") << int(QTabletEvent::Cursor) << QString(" mouse");
    }

    // Each tablet event is sampled and then ignored; the mouse event that Qt
    // sends after it (sent here by hand, as offscreen sends none) carries it on.
    void tabletPressureReachesTheTool()
    {
        QFETCH(int, pointer);
        QFETCH(QString, device);
        const auto type = QTabletEvent::PointerType(pointer);
        Host host;
        host.show();
        host.record();
        QVERIFY(!host.tablet(QEvent::TabletPress, QPointF(40, 40), 0.25, type));
        QVERIFY(host.canvas()->getStrokeManager()->isTabletInUse());
        host.press(QPointF(40, 40));
        QVERIFY(!host.tablet(QEvent::TabletMove, QPointF(50, 40), 0.75, type));
        host.drag(QPointF(50, 40));
        QVERIFY(!host.tablet(QEvent::TabletRelease, QPointF(50, 40), 0, type));
        host.release(QPointF(50, 40));
        QVERIFY(!host.canvas()->getStrokeManager()->isTabletInUse());
        QCOMPARE(host.log.take(), QStringList({
                                      "Pencil adjust 0.25" + device,
                                      "Pencil press 40,40 buttons 1 sampler 0,0 pressure 0.25",
                                      "Pencil adjust 0.75" + device,
                                      "Pencil move 50,40 buttons 1 sampler 50,40 pressure 0.75",
                                      "Pencil adjust 0" + device,
                                      "Pencil release 50,40 buttons 0 sampler 50,40 pressure 1",
                                  }));
    }

    // The right button lends the hand to any tool: press, moves with only the
    // right button held, and release; a double click goes to the current tool.
    void rightButtonDragsWithTheHand()
    {
        Host host;
        host.show();
        host.record();
        host.press(QPointF(10, 10), Qt::RightButton);
        host.drag(QPointF(15, 10), Qt::RightButton);
        host.drag(QPointF(16, 10), Qt::RightButton | Qt::LeftButton);
        host.release(QPointF(16, 10), Qt::RightButton);
        host.mouse(QEvent::MouseButtonDblClick, QPointF(16, 10), Qt::RightButton, Qt::RightButton);
        QCOMPARE(host.canvas()->currentTool()->type(), PENCIL);
        const QStringList log = host.log.take();
        QCOMPARE(log.size(), 7);
        QVERIFY(log.at(1).startsWith("Hand press 10,10 buttons 2"));
        QVERIFY(log.at(2).startsWith("Hand move 15,10 buttons 2"));
        QVERIFY(log.at(3).startsWith("Pencil move 16,10 buttons 3"));
        QVERIFY(log.at(4).startsWith("Hand release 16,10"));
        // The base double click is a second press.
        QVERIFY(log.at(5).startsWith("Pencil double 16,10"));
        QVERIFY(log.at(6).startsWith("Pencil press 16,10"));
    }

    // The middle button asks the tool dock for the hand and remembers the
    // tool; with the hand already current it asks nothing, so that the view
    // is not reset, and neither is it when the hand returns to itself.
    void middleButtonTakesTheHand()
    {
        Host host;
        host.show();
        ScribbleArea* canvas = host.canvas();
        QSignalSpy hand(canvas, &ScribbleArea::handOn);
        host.press(QPointF(10, 10), Qt::MiddleButton);
        QCOMPARE(hand.size(), 1);
        QCOMPARE(canvas->currentTool()->type(), HAND);
        host.release(QPointF(10, 10), Qt::MiddleButton);
        canvas->setPrevTool();
        QCOMPARE(canvas->currentTool()->type(), PENCIL);

        canvas->setCurrentTool(HAND);
        canvas->setMyView(QTransform::fromTranslate(30, 0));
        host.press(QPointF(10, 10), Qt::MiddleButton);
        host.release(QPointF(10, 10), Qt::MiddleButton);
        canvas->setPrevTool();
        QCOMPARE(hand.size(), 1);
        QCOMPARE(canvas->currentTool()->type(), HAND);
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(30, 0));
    }

    void propertyDrag_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("dx");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("feather");
        // (sqrt(start) + dx / 10)^2, held to 0.2 .. 200.
        QTest::newRow("shift, pencil 1, right 10") << int(PENCIL) << int(Qt::ShiftModifier) << 10.0 << true << 4.0 << -1.0;
        QTest::newRow("shift, pencil 1, left 20") << int(PENCIL) << int(Qt::ShiftModifier) << -20.0 << true << 0.2 << -1.0;
        QTest::newRow("shift, pencil 1, right 200") << int(PENCIL) << int(Qt::ShiftModifier) << 200.0 << true << 200.0 << -1.0;
        QTest::newRow("ctrl, brush 70, right 10") << int(BRUSH) << int(Qt::ControlModifier) << 10.0 << true << 48.0
                                                  << std::pow(std::sqrt(70.0) + 1, 2);
        QTest::newRow("shift+alt is no drag") << int(PENCIL) << int(Qt::ShiftModifier | Qt::AltModifier) << 10.0 << false << 1.0 << -1.0;
        QTest::newRow("ctrl, pencil has no feather") << int(PENCIL) << int(Qt::ControlModifier) << 10.0 << false << 1.0 << -1.0;
    }

    // Shift-drag sets the width, Ctrl-drag the feather; the tool sees none of it.
    void propertyDrag()
    {
        QFETCH(int, tool);
        QFETCH(int, modifiers);
        QFETCH(double, dx);
        QFETCH(bool, drag);
        QFETCH(double, width);
        QFETCH(double, feather);
        Host host;
        host.show();
        host.record();
        host.canvas()->setCurrentTool(ToolType(tool));
        const auto held = Qt::KeyboardModifiers(modifiers);
        host.hover(QPointF(100, 100));
        host.log.take();
        host.press(QPointF(100, 100), Qt::LeftButton, held);
        host.mouse(QEvent::MouseMove, QPointF(100 + dx, 100), Qt::NoButton, Qt::LeftButton, held);
        host.release(QPointF(100 + dx, 100));
        QCOMPARE(host.canvas()->isPropertyDragActive(), drag);
        const Properties properties = host.canvas()->getTool(ToolType(tool))->properties;
        QVERIFY2(near(properties.width, width), qPrintable(QString::number(properties.width)));
        QVERIFY2(near(properties.feather, feather), qPrintable(QString::number(properties.feather)));
        const QStringList log = host.log.take();
        const bool pencilSaw = std::any_of(log.cbegin(), log.cend(),
                                           [](const QString& e) { return e.startsWith("Pencil press"); });
        if (tool == PENCIL)
            QCOMPARE(pencilSaw, !drag);
    }

    // On a vector layer the dragged width reaches the selected curves too.
    void widthDragOnASelection()
    {
        Host host;
        host.show();
        host.editor.setCurrentLayer(1);
        VectorImage* frame = host.vector()->getVectorImageAtFrame(1);
        BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(20, 0), QPointF(40, 0)});
        curve.setWidth(2);
        frame->addCurve(curve, 1.0);
        frame->setSelected(0, true);
        host.press(QPointF(100, 100), Qt::LeftButton, Qt::ShiftModifier);
        host.mouse(QEvent::MouseMove, QPointF(110, 100), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        host.release(QPointF(110, 100));
        QVERIFY(near(host.width(PENCIL), 4.0));
        QVERIFY(near(frame->curves.at(0).getWidth(), 4.0));
    }

    // A tool without a width takes a Shift press as a plain press.
    void shiftPressWithTheHand()
    {
        Host host;
        host.show();
        host.record();
        host.canvas()->setCurrentTool(HAND);
        host.press(QPointF(10, 10), Qt::LeftButton, Qt::ShiftModifier);
        host.release(QPointF(10, 10));
        QVERIFY(!host.canvas()->isPropertyDragActive());
        QCOMPARE(host.log.take(), QStringList({"Hand adjust 1 mouse",
                                               "Hand press 10,10 buttons 1 sampler 0,0 pressure 1",
                                               "Hand release 10,10 buttons 0 sampler 10,10 pressure 1"}));
    }

    // Drawing on a hidden layer is refused once, with the warning; the drag
    // and release of that press reach nothing (the hand and the right button
    // still work there), and neither does a double click.
    void hiddenLayerRefusesDrawing()
    {
        Host host;
        host.show();
        host.record();
        host.bitmap()->visible = false;
        QString title, text;
        int boxes = 0;
        guitest::answerModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            ++boxes;
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        host.hover(QPointF(10, 10));
        host.log.take();
        host.press(QPointF(10, 10));
        QCOMPARE(boxes, 1);
        QCOMPARE(title, QString("Warning"));
        QCOMPARE(text, QString("You are drawing on a hidden layer! Please select another layer "
                               "(or make the current layer visible)."));
        QVERIFY(!host.canvas()->isMouseInUse());
        host.drag(QPointF(20, 10));
        host.release(QPointF(20, 10));
        host.mouse(QEvent::MouseButtonDblClick, QPointF(20, 10), Qt::LeftButton, Qt::LeftButton);
        host.release(QPointF(20, 10));
        QCOMPARE(host.log.take(), QStringList({"Pencil adjust 1 mouse"}));
        QCOMPARE(boxes, 1);

        // Hovering after it reaches the tool again, and so does the hand.
        host.hover(QPointF(30, 10));
        host.press(QPointF(30, 10), Qt::RightButton);
        host.release(QPointF(30, 10), Qt::RightButton);
        host.canvas()->setCurrentTool(HAND);
        host.press(QPointF(30, 10));
        const QStringList log = host.log.take();
        QCOMPARE(log.size(), 6);
        QVERIFY(log.at(0).startsWith("Pencil move 30,10"));
        QVERIFY(log.at(2).startsWith("Hand press 30,10 buttons 2"));
        QVERIFY(log.at(3).startsWith("Hand release"));
        QVERIFY(log.at(5).startsWith("Hand press 30,10 buttons 1"));
        QCOMPARE(boxes, 1);
    }

    // A layer that shows no frame at the current frame reaches no tool.
    void noFrameReachesNoTool()
    {
        Host host;
        host.show();
        host.record();
        host.bitmap()->addImageAtFrame(5);
        host.bitmap()->removeImageAtFrame(1);
        host.hover(QPointF(10, 10));
        host.press(QPointF(10, 10));
        host.release(QPointF(10, 10));
        QCOMPARE(host.log.take(), QStringList({"Pencil adjust 1 mouse"}));
    }

    void tabletEraserEnd_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("pencil") << int(PENCIL) << int(PENCIL);
        QTest::newRow("pen") << int(PEN) << int(PEN);
        QTest::newRow("brush comes back as the pencil") << int(BRUSH) << int(PENCIL);
    }

    // Turning the stylus round asks for the eraser, turning it back for the
    // pen or the pencil (the tool dock makes them current).
    void tabletEraserEnd()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        Host host;
        host.show();
        host.editor.setTool(ToolType(before));
        QSignalSpy eraser(host.canvas(), &ScribbleArea::eraserOn);
        host.tablet(QEvent::TabletMove, QPointF(10, 10), 0, QTabletEvent::Eraser);
        host.tablet(QEvent::TabletPress, QPointF(10, 10), 0.5, QTabletEvent::Eraser);
        QCOMPARE(eraser.size(), 1);
        QCOMPARE(host.canvas()->currentTool()->type(), ERASER);
        host.tablet(QEvent::TabletMove, QPointF(10, 10), 0, QTabletEvent::Pen);
        QCOMPARE(int(host.canvas()->currentTool()->type()), after);
        host.tablet(QEvent::TabletMove, QPointF(10, 10), 0, QTabletEvent::Pen);
        QCOMPARE(int(host.canvas()->currentTool()->type()), after);
    }

    // --- Keys ---------------------------------------------------------------

    // Ctrl+Shift switches to the eraser once, whatever keys follow, and any
    // key's release brings the tool back with the eraser's own width.
    void quickEraser()
    {
        Host host;
        host.show();
        ScribbleArea* canvas = host.canvas();
        const qreal eraserWidth = host.width(ERASER);
        QCOMPARE(host.width(PENCIL), 1.0);
        // A modifier key's own event carries the state before it, as X11
        // reports it; QKeyEvent::modifiers() then includes the key itself.
        host.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
        QCOMPARE(canvas->currentTool()->type(), PENCIL);
        host.key(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
        QCOMPARE(canvas->currentTool()->type(), ERASER);
        QVERIFY(near(host.width(ERASER), 1 + 199.0 / 52));
        host.key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        host.key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true);
        host.key(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true);
        QCOMPARE(canvas->currentTool()->type(), ERASER);
        QVERIFY(near(host.width(ERASER), 1 + 199.0 / 52));
        host.key(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!canvas->isQuickEraserActive());
        QCOMPARE(canvas->currentTool()->type(), PENCIL);
        QCOMPARE(host.width(ERASER), eraserWidth);
        QCOMPARE(QSettings("Tarvik", "Tarvik").value("eraserWidth").toDouble(), eraserWidth);
        host.key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(canvas->currentTool()->type(), PENCIL);
    }

    // Without a selection the arrows scrub and change layers, and the key goes
    // on to the parent as well.
    void arrowsWithoutASelection()
    {
        Host host;
        host.show();
        host.editor.setCurrentLayer(1);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Right));
        QCOMPARE(host.editor.currentFrame, 2);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Left));
        QCOMPARE(host.editor.currentFrame, 1);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Left));
        QCOMPARE(host.editor.currentFrame, 1);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Up));
        QCOMPARE(host.editor.currentLayer, 0);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Down));
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Down));
        QCOMPARE(host.editor.currentLayer, 2);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Return));
    }

    // With a selection the arrows nudge it by one unit, Return commits it,
    // Backspace deletes its pixels and Escape drops it.
    void keysOnASelection()
    {
        Host host;
        host.show();
        ScribbleArea* canvas = host.canvas();
        BitmapImage* key = host.bitmap()->getBitmapImageAtFrame(1);
        *key = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
        canvas->setSelection(QRectF(0, 0, 10, 10), true);
        QVERIFY(host.key(QEvent::KeyPress, Qt::Key_Right));
        QVERIFY(host.key(QEvent::KeyPress, Qt::Key_Down));
        QVERIFY(host.key(QEvent::KeyPress, Qt::Key_Down));
        QCOMPARE(canvas->tempTransformedSelectionRect, QRectF(1, 2, 10, 10));
        QCOMPARE(canvas->transformedSelectionRect, QRectF(1, 2, 10, 10));
        QCOMPARE(canvas->selectionTransformation.map(QPointF(0, 0)), QPointF(1, 2));
        QCOMPARE(host.editor.currentFrame, 1);
        host.key(QEvent::KeyPress, Qt::Key_Return);
        QVERIFY(!canvas->selectionActive);
        QCOMPARE(key->pixel(0, 0), 0u);
        QCOMPARE(key->pixel(10, 11), QColor(Qt::red).rgba());

        canvas->setSelection(QRectF(0, 0, 20, 20), true);
        host.key(QEvent::KeyPress, Qt::Key_Backspace);
        QVERIFY(canvas->selectionActive);
        QCOMPARE(key->pixel(10, 11), 0u);
        host.key(QEvent::KeyPress, Qt::Key_Escape);
        QVERIFY(!canvas->selectionActive);
    }

    // F1, F2 and F3 preview the vector rendering while held.
    void functionKeysPreview()
    {
        Host host;
        host.show();
        ScribbleArea* canvas = host.canvas();
        QSignalSpy outlines(canvas, &ScribbleArea::outlinesChanged);
        host.key(QEvent::KeyPress, Qt::Key_F1);
        QVERIFY(canvas->isOutlinesEnabled());
        QCOMPARE(canvas->getGradientsMode(), 0);
        host.key(QEvent::KeyRelease, Qt::Key_F1);
        QVERIFY(!canvas->isOutlinesEnabled());
        QCOMPARE(canvas->getGradientsMode(), 2);
        QCOMPARE(outlines.size(), 2);
        QCOMPARE(outlines.at(0).at(0).toBool(), true);
        QCOMPARE(outlines.at(1).at(0).toBool(), false);
        host.key(QEvent::KeyPress, Qt::Key_F2);
        QCOMPARE(canvas->getGradientsMode(), 1);
        host.key(QEvent::KeyRelease, Qt::Key_F2);
        QCOMPARE(canvas->getGradientsMode(), 2);
        canvas->setGradients(3);
        host.key(QEvent::KeyPress, Qt::Key_F3);
        QCOMPARE(canvas->getGradientsMode(), 2);
        host.key(QEvent::KeyRelease, Qt::Key_F3);
        QCOMPARE(canvas->getGradientsMode(), 3);
    }

    // A window shortcut on Return (Play's default) must not take the key
    // from a pending selection.
    void returnStaysWithAPendingSelection()
    {
        Host host;
        host.show();
        QSignalSpy triggered(host.addReturnShortcut(), &QAction::triggered);
        QTRY_VERIFY(host.canvas()->hasFocus());

        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QCOMPARE(triggered.size(), 1);

        *host.bitmap()->getBitmapImageAtFrame(1) = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
        host.canvas()->setSelection(QRectF(0, 0, 10, 10), true);
        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QCOMPARE(triggered.size(), 1);
        QVERIFY(!host.canvas()->selectionActive);
        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QCOMPARE(triggered.size(), 2);
    }
};

TARVIK_GUI_TEST_MAIN(TestCanvasInput)
#include "tst_canvasinput.moc"
