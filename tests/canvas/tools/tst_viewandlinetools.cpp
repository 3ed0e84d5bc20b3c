#include <QAction>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cmath>

#include "basetool.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layervector.h"
#include "object.h"
#include "polylinetool.h"
#include "scribblearea.h"
#include "toolsetwidget.h"
#include "vectorimage.h"

namespace {

// Collects the areas the canvas repaints.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

}

// The hand, smudge and polyline tools as a user drives them.
class TestViewAndLineTools : public QObject
{
    Q_OBJECT

    // Shown 400 x 300 with the view centred: document point (x, y) is the
    // widget pixel (200 + x, 150 + y).
    struct Host : guitest::CanvasHost
    {
        Host() { show(400, 300); }
        static QPointF px(qreal x, qreal y) { return QPointF(200 + x, 150 + y); }
        ToolType tool() const { return canvas()->currentTool()->type(); }
        BitmapImage* bitmapKey() const { return bitmap()->getBitmapImageAtFrame(1); }
        VectorImage* vectorKey() const { return vector()->getVectorImageAtFrame(1); }
        PolylineTool* polyline() const { return static_cast<PolylineTool*>(canvas()->getTool(POLYLINE)); }
        int addCurve(QPointF from, QPointF to, qreal width = 1)
        {
            BezierCurve curve(QList<QPointF>{from, (from + to) / 2, to});
            curve.setWidth(width);
            vectorKey()->addCurve(curve, 1.0);
            return vectorKey()->curves.size() - 1;
        }
        QPointF vertex(int curve, int vertex) const { return vectorKey()->curves.at(curve).getVertex(vertex); }
        void click(QPointF at)
        {
            hover(at);
            press(at);
            release(at);
        }
        // A double click as a window system sends it: a click, then the
        // double-click event and its release.
        void doubleClick(QPointF first, QPointF second)
        {
            click(first);
            mouse(QEvent::MouseButtonDblClick, second, Qt::LeftButton, Qt::LeftButton);
            release(second);
        }
        QToolButton* handButton() const
        {
            for (QToolButton* button : editor.toolSet->findChildren<QToolButton*>()) {
                if (button->whatsThis() == QLatin1String("Hand Tool (H)"))
                    return button;
            }
            return nullptr;
        }
    };

    static bool near(const QTransform& a, const QTransform& b)
    {
        const qreal x[] = {a.m11(), a.m12(), a.m21(), a.m22(), a.dx(), a.dy()};
        const qreal y[] = {b.m11(), b.m12(), b.m21(), b.m22(), b.dx(), b.dy()};
        for (int i = 0; i < 6; ++i) {
            if (std::abs(x[i] - y[i]) > 1e-9)
                return false;
        }
        return true;
    }
    static QString describe(const QTransform& m)
    {
        return QStringLiteral("(%1, %2, %3, %4, %5, %6)")
            .arg(m.m11()).arg(m.m12()).arg(m.m21()).arg(m.m22()).arg(m.dx()).arg(m.dy());
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        qRegisterMetaType<ToolType>();
    }
    void init() { guitest::resetSettings(); }

    // --- Hand ---------------------------------------------------------------

    void handDrags_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QTransform>("change");
        const qreal e = std::exp(1.0);
        const int left = Qt::LeftButton;
        QTest::newRow("pan") << int(HAND) << left << 0 << QPointF(100, 100) << QPointF(130, 110)
                             << QTransform::fromTranslate(30, 10);
        QTest::newRow("ctrl: down 100 zooms by e") << int(HAND) << left << int(Qt::ControlModifier)
                                                   << QPointF(100, 100) << QPointF(100, 200) << QTransform::fromScale(e, e);
        QTest::newRow("ctrl: up 100 shrinks to 1/e") << int(HAND) << left << int(Qt::ControlModifier)
                                                     << QPointF(100, 200) << QPointF(100, 100)
                                                     << QTransform::fromScale(1 / e, 1 / e);
        // The pointer sweeps a quarter turn clockwise about the centre.
        QTest::newRow("alt: rotates at scale 1") << int(HAND) << left << int(Qt::AltModifier) << QPointF(300, 150)
                                                 << QPointF(200, 250) << QTransform(0, 1, -1, 0, 0, 0);
        QTest::newRow("ctrl and alt: both") << int(HAND) << left << int(Qt::ControlModifier | Qt::AltModifier)
                                            << QPointF(300, 150) << QPointF(200, 250) << QTransform(0, e, -e, 0, 0, 0);
        QTest::newRow("pressed on the centre") << int(HAND) << left << int(Qt::ControlModifier) << QPointF(200, 150)
                                               << QPointF(200, 250) << QTransform();
        QTest::newRow("right button zooms for the pen") << int(PEN) << int(Qt::RightButton) << 0 << QPointF(100, 100)
                                                        << QPointF(100, 200) << QTransform::fromScale(e, e);
    }

    // Pan, zoom and rotate by dragging: the change is shown about the widget
    // centre during the drag and folded into the view on release; the tool
    // that lent the right button stays current.
    void handDrags()
    {
        QFETCH(int, tool);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QTransform, change);
        Host host;
        host.editor.toolSet->setCurrentTool(ToolType(tool));
        ScribbleArea* canvas = host.canvas();
        const auto mods = Qt::KeyboardModifiers(modifiers);
        const auto held = Qt::MouseButton(button);
        host.hover(from);
        host.press(from, held, mods);
        host.drag((from + to) / 2, held, mods);
        host.drag(to, held, mods);
        QVERIFY2(near(canvas->getTransformationMatrix(), change), qPrintable(describe(canvas->getTransformationMatrix())));
        host.release(to, held);
        QCOMPARE(canvas->getTransformationMatrix(), QTransform());
        QVERIFY2(near(canvas->getMyView(), change), qPrintable(describe(canvas->getMyView())));
        QCOMPARE(int(host.tool()), tool);
    }

    // The middle button pans with the hand and gives the tool back on release.
    void middleButtonPansAndReturns()
    {
        Host host;
        host.editor.toolSet->pencilOn();
        host.hover(QPointF(100, 100));
        host.press(QPointF(100, 100), Qt::MiddleButton);
        QCOMPARE(host.tool(), HAND);
        host.drag(QPointF(120, 100), Qt::MiddleButton);
        host.drag(QPointF(140, 90), Qt::MiddleButton);
        host.release(QPointF(140, 90), Qt::MiddleButton);
        QCOMPARE(host.canvas()->getMyView(), QTransform::fromTranslate(40, -10));
        QCOMPARE(host.tool(), PENCIL);
    }

    // A right double click with the hand current resets the view; a left
    // one, or a click without a drag, leaves it (and makes no camera key).
    void doubleClicksAndClicks()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->handOn();
        canvas->setMyView(QTransform::fromTranslate(30, 0));
        host.mouse(QEvent::MouseButtonDblClick, QPointF(50, 50), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(30, 0));
        host.mouse(QEvent::MouseButtonDblClick, QPointF(50, 50), Qt::RightButton, Qt::RightButton);
        QCOMPARE(canvas->getMyView(), QTransform());

        host.editor.setCurrentLayer(2);
        host.editor.scrubTo(4);
        QCOMPARE(host.camera()->getIndexAtFrame(4), -1);
        host.hover(QPointF(50, 50));
        host.press(QPointF(50, 50));
        host.release(QPointF(50, 50));
        QCOMPARE(host.camera()->getIndexAtFrame(4), -1);
    }

    // Only a click on the hand's button while the hand is current resets
    // the view; choosing the hand from another tool keeps it.
    void handButtonResetRule()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        QToolButton* button = host.handButton();
        QVERIFY(button);
        host.editor.toolSet->pencilOn();
        canvas->setMyView(QTransform::fromTranslate(30, 0));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(host.tool(), HAND);
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(30, 0));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(canvas->getMyView(), QTransform());
        QCOMPARE(host.tool(), HAND);
    }

    // --- Smudge -------------------------------------------------------------

    // The point under the pointer follows the drag; its stroke is smoothed
    // on release and the point stays selected; undo takes it back.
    void smudgeDragsAPoint()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        const int curve = host.addCurve(QPointF(0, 0), QPointF(40, 0), 4);
        host.editor.toolSet->smudgeOn();
        ScribbleArea* canvas = host.canvas();
        host.hover(Host::px(20, 1));
        QCOMPARE(canvas->closestVertices, QList<VertexRef>{VertexRef(curve, 0)});
        host.press(Host::px(20, 1));
        QVERIFY(host.vectorKey()->isSelected(VertexRef(curve, 0)));
        QCOMPARE(canvas->vectorSelection.curve, QList<int>({curve, curve}));
        host.drag(Host::px(20, 6));
        host.drag(Host::px(20, 11));
        QCOMPARE(host.vertex(curve, 0), QPointF(20, 0));
        // The stroke is shown bent while the point is dragged.
        canvas->repaint();
        QVERIFY(canvas->getCanvas().toImage().pixelColor(Host::px(20, 10).toPoint()).lightness() < 200);
        host.release(Host::px(20, 11));
        QCOMPARE(host.vertex(curve, 0), QPointF(20, 10));
        QCOMPARE(host.vertex(curve, -1), QPointF(0, 0));
        QCOMPARE(host.vertex(curve, 1), QPointF(40, 0));
        // Smoothed: the control points lie off the old straight line.
        QVERIFY(host.vectorKey()->curves.at(curve).getC2(0).y() > 0);
        QVERIFY(host.vectorKey()->isSelected(VertexRef(curve, 0)));
        host.editor.undo();
        QCOMPARE(host.vertex(curve, 0), QPointF(20, 0));
    }

    // With Shift a second press adds a point: both move together and both
    // strokes are smoothed. A press on nothing clears the picks.
    void smudgeWithShiftMovesBoth()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        const int a = host.addCurve(QPointF(-60, 0), QPointF(-20, 0));
        const int b = host.addCurve(QPointF(20, 0), QPointF(60, 0));
        host.editor.toolSet->smudgeOn();
        ScribbleArea* canvas = host.canvas();
        host.click(Host::px(-40, 0));
        host.hover(Host::px(40, 0));
        host.press(Host::px(40, 0), Qt::LeftButton, Qt::ShiftModifier);
        host.drag(Host::px(40, -10));
        host.release(Host::px(40, -10));
        QCOMPARE(host.vertex(a, 0), QPointF(-40, -10));
        QCOMPARE(host.vertex(b, 0), QPointF(40, -10));
        QVERIFY(canvas->vectorSelection.curve.contains(a));
        QVERIFY(canvas->vectorSelection.curve.contains(b));
        QVERIFY(host.vectorKey()->curves.at(a).getC2(0).y() < 0);
        QVERIFY(host.vectorKey()->curves.at(b).getC2(0).y() < 0);

        host.click(Host::px(0, 80));
        QVERIFY(canvas->vectorSelection.curve.isEmpty());
        QVERIFY(!host.vectorKey()->isSelected(VertexRef(a, 0)));
    }

    // On a bitmap layer the smudge changes nothing.
    void smudgeOnABitmapLayer()
    {
        Host host;
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
        host.editor.toolSet->smudgeOn();
        host.stroke(Host::px(5, 5), {Host::px(15, 15)});
        QCOMPARE(host.bitmapKey()->boundaries, QRect(0, 0, 10, 10));
        QCOMPARE(host.bitmapKey()->pixel(5, 5), QColor(Qt::red).rgba());
        QVERIFY(!host.editor.object->modified);
    }

    // --- Polyline -----------------------------------------------------------

    // Clicks build the line; a double click on the last click ends it as one
    // stroke with the pen's width and colour, undone in one step.
    void polylineEndsWithADoubleClick()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.editor.toolSet->penOn();
        host.editor.setWidth(3);
        host.editor.selectVectorColourNumber(2);
        host.editor.toolSet->polylineOn();
        host.click(Host::px(0, 0));
        QVERIFY(host.polyline()->expectsKeys());
        host.click(Host::px(40, 0));
        host.hover(Host::px(40, 20));
        QVERIFY(!host.canvas()->getBufferImage()->boundaries.isEmpty());
        host.doubleClick(Host::px(40, 40), Host::px(41, 41));
        QVERIFY(host.polyline()->points.isEmpty());
        QVERIFY(host.canvas()->getBufferImage()->boundaries.isEmpty());
        const VectorImage* key = host.vectorKey();
        QCOMPARE(key->curves.size(), 1);
        const BezierCurve& line = key->curves.first();
        QCOMPARE(line.getVertexSize(), 2);
        QCOMPARE(line.getVertex(-1), QPointF(0, 0));
        QCOMPARE(line.getVertex(0), QPointF(40, 0));
        QCOMPARE(line.getVertex(1), QPointF(40, 40));
        QCOMPARE(line.getWidth(), 3.0);
        QCOMPARE(line.getColourNumber(), 2);
        QVERIFY(!line.getVariableWidth());
        QVERIFY(!line.isInvisible());
        host.editor.undo();
        QCOMPARE(host.vectorKey()->curves.size(), 0);
    }

    // A double click 2 pixels or more from its first click adds that click's
    // point and goes on.
    void farDoubleClickGoesOn()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.editor.toolSet->polylineOn();
        host.click(Host::px(0, 0));
        host.doubleClick(Host::px(40, 0), Host::px(42, 0));
        QCOMPARE(host.polyline()->points.size(), 2);
        QCOMPARE(host.vectorKey()->curves.size(), 0);
    }

    // Return ends the line, Escape drops it with its preview; without a line
    // neither key is the polyline's.
    void returnAndEscape()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.editor.toolSet->polylineOn();
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Return));
        host.click(Host::px(0, 0));
        host.click(Host::px(30, 0));
        QVERIFY(host.key(QEvent::KeyPress, Qt::Key_Return));
        QCOMPARE(host.vectorKey()->curves.size(), 1);
        QVERIFY(!host.polyline()->expectsKeys());

        host.click(Host::px(0, 30));
        host.hover(Host::px(30, 30));
        QVERIFY(!host.canvas()->getBufferImage()->boundaries.isEmpty());
        QVERIFY(host.key(QEvent::KeyPress, Qt::Key_Escape));
        QVERIFY(host.polyline()->points.isEmpty());
        QVERIFY(host.canvas()->getBufferImage()->boundaries.isEmpty());
        QCOMPARE(host.vectorKey()->curves.size(), 1);

        // Leaving the tool drops a line too.
        host.click(Host::px(0, 60));
        host.editor.toolSet->pencilOn();
        QVERIFY(host.polyline()->points.isEmpty());
    }

    // On a bitmap layer the preview is drawn in the current colour and the
    // line goes into the key; a preview drawn shorter repaints where the
    // longer one was, so nothing of it stays on screen.
    void bitmapLineAndPreview()
    {
        Host host;
        host.editor.toolSet->penOn();
        host.editor.setWidth(4);
        host.editor.toolSet->polylineOn();
        const QColor green(0, 160, 0);
        host.editor.setBitmapColour(green);
        ScribbleArea* canvas = host.canvas();
        host.click(Host::px(0, 0));
        host.hover(Host::px(80, 0));
        const BitmapImage* buffer = canvas->getBufferImage();
        QCOMPARE(QColor::fromRgba(buffer->pixel(60, 0)), green);

        QTest::qWait(0);
        PaintLog log(canvas);
        host.hover(Host::px(20, 0));
        QTRY_VERIFY(log.painted.contains(Host::px(80, 0).toPoint()));
        QCOMPARE(buffer->pixel(60, 0), 0u);

        host.click(Host::px(40, 0));
        QVERIFY(host.key(QEvent::KeyPress, Qt::Key_Return));
        QCOMPARE(QColor::fromRgba(host.bitmapKey()->pixel(20, 0)), green);
        QCOMPARE(QColor::fromRgba(host.bitmapKey()->pixel(39, 0)), green);
        QCOMPARE(qAlpha(host.bitmapKey()->pixel(60, 0)), 0);
        QVERIFY(buffer->boundaries.isEmpty());
        QVERIFY(host.editor.object->modified);
    }

    // With invisible strokes the first click turns thin lines on, and the
    // line is invisible and 0 wide.
    void invisibleLine()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.editor.toolSet->polylineOn();
        host.editor.setInvisibility(1);
        ScribbleArea* canvas = host.canvas();
        QVERIFY(!canvas->showThinLines());
        host.click(Host::px(0, 0));
        QVERIFY(canvas->showThinLines());
        host.click(Host::px(20, 20));
        host.key(QEvent::KeyPress, Qt::Key_Return);
        QCOMPARE(host.vectorKey()->curves.size(), 1);
        QVERIFY(host.vectorKey()->curves.first().isInvisible());
        QCOMPARE(host.vectorKey()->curves.first().getWidth(), 0.0);
    }

    // A window shortcut on Return (Play's) does not take the key from a line
    // being built.
    void returnStaysWithTheLine()
    {
        Host host;
        QSignalSpy triggered(host.addReturnShortcut(), &QAction::triggered);
        QTRY_VERIFY(host.canvas()->hasFocus());
        host.editor.setCurrentLayer(1);
        host.editor.toolSet->polylineOn();
        host.click(Host::px(0, 0));
        host.click(Host::px(30, 0));
        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QCOMPARE(triggered.size(), 0);
        QCOMPARE(host.vectorKey()->curves.size(), 1);
        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QCOMPARE(triggered.size(), 1);
    }
};

TARVIK_GUI_TEST_MAIN(TestViewAndLineTools)
#include "tst_viewandlinetools.moc"
