#include <QtTest>

#include "basetool.h"
#include "bezierarea.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "toolsetwidget.h"
#include "vectorimage.h"

// The select and move tools as a user drives them: rubber bands, moves and
// scales on bitmap and vector layers, commits, picks and their undo.
class TestSelectTools : public QObject
{
    Q_OBJECT

    // Shown 400 x 300 with the view centred: document point (x, y) is the
    // widget pixel (200 + x, 150 + y).
    struct Host : guitest::CanvasHost
    {
        Host() { show(400, 300); }
        static QPointF px(qreal x, qreal y) { return QPointF(200 + x, 150 + y); }
        BitmapImage* bitmapKey() const { return bitmap()->getBitmapImageAtFrame(1); }
        VectorImage* vectorKey() const { return vector()->getVectorImageAtFrame(1); }
        ToolType tool() const { return canvas()->currentTool()->type(); }
        // A drag in steps of one pixel, the slowest a pointer goes.
        void slowStroke(QPointF from, QPointF to)
        {
            QList<QPointF> path;
            const int steps = int(qMax(qAbs(to.x() - from.x()), qAbs(to.y() - from.y())));
            for (int i = 1; i <= steps; ++i)
                path << from + (to - from) * i / steps;
            stroke(from, path);
        }
        // A straight stroke of three points in document units.
        int addCurve(QPointF from, QPointF to, qreal width = 1)
        {
            BezierCurve curve(QList<QPointF>{from, (from + to) / 2, to});
            curve.setWidth(width);
            vectorKey()->addCurve(curve, 1.0);
            return vectorKey()->curves.size() - 1;
        }
        // A 10 x 10 key at (0, 0), red on the left half, blue on the right.
        void redAndBlue()
        {
            *bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
            BitmapImage right(nullptr, QRect(5, 0, 5, 10), QColor(Qt::blue));
            bitmapKey()->paste(&right);
        }
        QPointF vertex(int curve, int vertex) const { return vectorKey()->curves.at(curve).getVertex(vertex); }
    };

    static QRgb red() { return QColor(Qt::red).rgba(); }
    static QRgb blue() { return QColor(Qt::blue).rgba(); }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        qRegisterMetaType<ToolType>();
    }
    void init() { guitest::resetSettings(); }

    // --- Bitmap -------------------------------------------------------------

    // A red square at (0, 0), selected with (-1, -1)-(11, 11), moved by
    // (20, 20) in steps of one pixel and committed with Return: it lands at
    // 20..29. Before the commit only the picture shows it moved; the undo
    // of the move brings it back.
    void bitmapMoveCommitAndUndo()
    {
        Host host;
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->selectOn();
        host.stroke(Host::px(-1, -1), {Host::px(5, 5), Host::px(11, 11)});
        QVERIFY(canvas->selectionActive);
        QCOMPARE(canvas->selectionRect, QRectF(-1, -1, 12, 12));
        QCOMPARE(host.tool(), SELECT);

        host.editor.toolSet->moveOn();
        host.slowStroke(Host::px(5, 5), Host::px(25, 25));
        QCOMPARE(canvas->transformedSelectionRect, QRectF(19, 19, 12, 12));
        QCOMPARE(host.bitmapKey()->pixel(5, 5), red());
        QCOMPARE(host.bitmapKey()->pixel(25, 25), 0u);
        canvas->repaint();
        const QImage picture = canvas->getCanvas().toImage();
        QCOMPARE(picture.pixelColor(Host::px(25, 25).toPoint()), QColor(Qt::red));
        QCOMPARE(picture.pixelColor(Host::px(5, 5).toPoint()), QColor(Qt::white));

        host.key(QEvent::KeyPress, Qt::Key_Return);
        QVERIFY(!canvas->selectionActive);
        const BitmapImage* key = host.bitmapKey();
        QCOMPARE(key->pixel(20, 20), red());
        QCOMPARE(key->pixel(29, 29), red());
        QCOMPARE(key->pixel(30, 30), 0u);
        QCOMPARE(key->pixel(19, 19), 0u);
        QCOMPARE(key->pixel(9, 9), 0u);
        QVERIFY(host.editor.object->modified);

        host.editor.undo();
        QCOMPARE(host.bitmapKey()->pixel(5, 5), red());
        QCOMPARE(host.bitmapKey()->pixel(25, 25), 0u);
    }

    void rubberBandBothWays_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("down and right") << QPointF(0, 0) << QPointF(10, 10);
        QTest::newRow("up and left") << QPointF(10, 10) << QPointF(0, 0);
        QTest::newRow("up and right") << QPointF(0, 10) << QPointF(10, 0);
    }

    // However the band is drawn it selects the same pixels, and a pure move
    // of it is committed as it is, not mirrored.
    void rubberBandBothWays()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        Host host;
        host.redAndBlue();
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->selectOn();
        host.stroke(Host::px(from.x(), from.y()), {Host::px(to.x(), to.y())});
        QCOMPARE(canvas->selectionRect, QRectF(0, 0, 10, 10));
        QCOMPARE(canvas->tempTransformedSelectionRect, QRectF(0, 0, 10, 10));

        host.editor.toolSet->moveOn();
        host.stroke(Host::px(5, 5), {Host::px(25, 5)});
        host.key(QEvent::KeyPress, Qt::Key_Return);
        QCOMPARE(host.bitmapKey()->pixel(21, 5), red());
        QCOMPARE(host.bitmapKey()->pixel(28, 5), blue());
        QCOMPARE(host.bitmapKey()->pixel(5, 5), 0u);
    }

    void scaleHandles_data()
    {
        QTest::addColumn<QPointF>("corner");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRectF>("scaled");
        QTest::newRow("top left") << QPointF(0, 0) << QPointF(-10, -10) << int(ScribbleArea::TOP_LEFT)
                                  << QRectF(-10, -10, 20, 20);
        QTest::newRow("top right") << QPointF(10, 0) << QPointF(20, -10) << int(ScribbleArea::TOP_RIGHT)
                                   << QRectF(0, -10, 20, 20);
        QTest::newRow("bottom left") << QPointF(0, 10) << QPointF(-10, 20) << int(ScribbleArea::BOTTOM_LEFT)
                                     << QRectF(-10, 0, 20, 20);
        QTest::newRow("bottom right") << QPointF(10, 10) << QPointF(20, 20) << int(ScribbleArea::BOTTOM_RIGHT)
                                      << QRectF(0, 0, 20, 20);
        QTest::newRow("near a corner") << QPointF(12, 13) << QPointF(22, 23) << int(ScribbleArea::BOTTOM_RIGHT)
                                       << QRectF(0, 0, 20, 20);
        // Dragged past the opposite corner: the selection turns over.
        QTest::newRow("past the opposite corner")
            << QPointF(10, 10) << QPointF(-10, 10) << int(ScribbleArea::BOTTOM_RIGHT) << QRectF(0, 0, -10, 10);
    }

    // A corner of a 10 x 10 selection dragged by the move tool scales it;
    // the commit fills the new rectangle.
    void scaleHandles()
    {
        QFETCH(QPointF, corner);
        QFETCH(QPointF, to);
        QFETCH(int, mode);
        QFETCH(QRectF, scaled);
        Host host;
        host.redAndBlue();
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        canvas->setSelection(QRectF(0, 0, 10, 10), true);
        host.hover(Host::px(corner.x(), corner.y()));
        host.press(Host::px(corner.x(), corner.y()));
        QCOMPARE(int(canvas->getMoveMode()), mode);
        host.drag(Host::px(to.x(), to.y()));
        host.release(Host::px(to.x(), to.y()));
        QCOMPARE(canvas->transformedSelectionRect, scaled);
        host.key(QEvent::KeyPress, Qt::Key_Return);
        const QRect filled = scaled.normalized().toRect();
        const BitmapImage* key = host.bitmapKey();
        QCOMPARE(qAlpha(key->pixel(filled.topLeft())), 255);
        QCOMPARE(qAlpha(key->pixel(filled.bottomRight())), 255);
        QCOMPARE(key->pixel(filled.bottomRight() + QPoint(2, 2)), 0u);
        // Mirrored: the blue half now lies on the left.
        const bool mirrored = scaled.width() < 0;
        QCOMPARE(key->pixel(filled.left() + 1, filled.center().y()), mirrored ? blue() : red());
    }

    // On a selection smaller than the reach of a corner every corner
    // matches, and the last one tested, the bottom-right, is grabbed.
    void smallSelectionGrabsTheLastCorner()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        canvas->setSelection(QRectF(0, 0, 2, 2), true);
        canvas->grabSelectionCorner(QPointF(0, 0));
        QCOMPARE(canvas->getMoveMode(), ScribbleArea::BOTTOM_RIGHT);
        canvas->grabSelectionCorner(QPointF(1, -5));
        QCOMPARE(canvas->getMoveMode(), ScribbleArea::WHOLE);
    }

    // A select press away from the corners commits the pending move and ends
    // the selection; the drag after it draws no band.
    void selectPressOffTheCornersCommits()
    {
        Host host;
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->selectOn();
        canvas->setSelection(QRectF(0, 0, 10, 10), true);
        canvas->transformedSelectionRect = QRectF(30, 0, 10, 10);
        host.stroke(Host::px(-50, -50), {Host::px(-40, -40)});
        QVERIFY(!canvas->selectionActive);
        QCOMPARE(host.bitmapKey()->pixel(35, 5), red());
        QCOMPARE(host.bitmapKey()->pixel(5, 5), 0u);
        QCOMPARE(canvas->selectionRect, QRectF(10, 10, 20, 20));
    }

    // A click of the select tool selects no pixels and leaves no selection:
    // the arrows still step through the frames and the next drag draws a band.
    void selectClickLeavesNoSelection()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->selectOn();
        host.stroke(Host::px(5, 5), {});
        QVERIFY(!canvas->selectionActive);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Right));
        QCOMPARE(host.editor.currentFrame, 2);
        host.editor.scrubTo(1);
        host.stroke(Host::px(5, 5), {Host::px(15, 25)});
        QVERIFY(canvas->selectionActive);
        QCOMPARE(canvas->selectionRect, QRectF(5, 5, 10, 20));
    }

    // With Shift held the move tool moves nothing; a press outside the
    // selection commits it, and a drag over nothing leaves no selection.
    void moveToolPressesAndDrags()
    {
        Host host;
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        canvas->setSelection(QRectF(0, 0, 10, 10), true);
        host.stroke(Host::px(5, 5), {Host::px(25, 5)}, Qt::ShiftModifier);
        QCOMPARE(canvas->transformedSelectionRect, QRectF(0, 0, 10, 10));

        host.stroke(Host::px(5, 5), {Host::px(25, 5)});
        QCOMPARE(canvas->transformedSelectionRect, QRectF(20, 0, 10, 10));
        host.stroke(Host::px(-50, -50), {Host::px(-60, -50), Host::px(-70, -50)});
        QCOMPARE(host.bitmapKey()->pixel(25, 5), red());
        QCOMPARE(host.bitmapKey()->pixel(5, 5), 0u);
        QVERIFY(!canvas->selectionActive);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Right));
        QCOMPARE(host.editor.currentFrame, 2);
    }

    // --- Vector -------------------------------------------------------------

    void vectorRubberBand_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("down and right") << QPointF(-50, -10) << QPointF(-10, 10);
        QTest::newRow("up and left") << QPointF(-10, 10) << QPointF(-50, -10);
    }

    // A band round the left stroke selects it and hands over to the move
    // tool, which moves it by dragging the stroke; Return commits, undo
    // brings it back.
    void vectorRubberBand()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        Host host;
        host.editor.setCurrentLayer(1);
        const int left = host.addCurve(QPointF(-40, 0), QPointF(-20, 0));
        const int right = host.addCurve(QPointF(20, 0), QPointF(40, 0));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->selectOn();
        host.stroke(Host::px(from.x(), from.y()), {Host::px(to.x(), to.y())});
        QCOMPARE(host.tool(), MOVE);
        QVERIFY(canvas->selectionActive);
        QVERIFY(host.vectorKey()->isSelected(left));
        QVERIFY(!host.vectorKey()->isSelected(right));
        QCOMPARE(canvas->selectionRect, host.vectorKey()->curves.at(left).getBoundingRect());

        host.stroke(Host::px(-30, 0), {Host::px(-30, 10), Host::px(-30, 30)});
        QCOMPARE(host.vertex(left, -1), QPointF(-40, 0));
        host.key(QEvent::KeyPress, Qt::Key_Return);
        QVERIFY(!canvas->selectionActive);
        QCOMPARE(host.vertex(left, -1), QPointF(-40, 30));
        QCOMPARE(host.vertex(right, -1), QPointF(20, 0));
        host.editor.undo();
        QCOMPARE(host.vertex(left, -1), QPointF(-40, 0));
    }

    // A band that passed over a stroke and let go of it again leaves the
    // selection round what it holds at the release; one round nothing ends.
    void vectorBandFitsWhatItHolds()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        const int left = host.addCurve(QPointF(-40, 0), QPointF(-20, 0));
        host.addCurve(QPointF(20, 0), QPointF(40, 0));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->selectOn();
        host.stroke(Host::px(-50, -10), {Host::px(50, 10), Host::px(-10, 10)});
        QCOMPARE(canvas->selectionRect, host.vectorKey()->curves.at(left).getBoundingRect());

        host.editor.toolSet->selectOn();
        host.stroke(Host::px(-10, 50), {Host::px(10, 60)});
        QVERIFY(!canvas->selectionActive);
        QCOMPARE(host.tool(), MOVE);
    }

    // The bottom-right corner of a selection of two strokes scales both
    // about the selection's top-left.
    void vectorScale()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        const int a = host.addCurve(QPointF(0, 0), QPointF(20, 0));
        const int b = host.addCurve(QPointF(0, 20), QPointF(20, 20));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        canvas->selectAll();
        QCOMPARE(canvas->selectionRect, QRectF(0, 0, 20, 20));
        host.stroke(Host::px(20, 20), {Host::px(30, 30), Host::px(40, 40)});
        QCOMPARE(canvas->transformedSelectionRect, QRectF(0, 0, 40, 40));
        QCOMPARE(host.vertex(b, 1), QPointF(20, 20));
        canvas->paintTransformedSelection();
        QCOMPARE(host.vertex(a, 1), QPointF(40, 0));
        QCOMPARE(host.vertex(b, -1), QPointF(0, 40));
        QCOMPARE(host.vertex(b, 1), QPointF(40, 40));
    }

    // The move tool picks the hovered stroke; Shift adds the next one; the
    // pick shows the stroke's properties in the option docks.
    void movePicksStrokes()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        const int a = host.addCurve(QPointF(-40, 0), QPointF(-20, 0), 3);
        const int b = host.addCurve(QPointF(20, 0), QPointF(40, 0), 5);
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        guitest::PropertyLog log(&host.editor);
        host.hover(Host::px(-30, 1));
        QCOMPARE(canvas->closestCurves, QList<int>{a});
        host.press(Host::px(-30, 1));
        host.release(Host::px(-30, 1));
        QVERIFY(host.vectorKey()->isSelected(a));
        QVERIFY(log.take().contains("width 3"));

        host.hover(Host::px(30, 1));
        host.press(Host::px(30, 1), Qt::LeftButton, Qt::ShiftModifier);
        host.release(Host::px(30, 1));
        QVERIFY(host.vectorKey()->isSelected(a));
        QVERIFY(host.vectorKey()->isSelected(b));
        QCOMPARE(canvas->selectionRect, host.vectorKey()->getSelectionRect());

        // Without Shift the new pick replaces the old.
        host.hover(Host::px(-30, 1));
        host.press(Host::px(-30, 1));
        host.release(Host::px(-30, 1));
        QVERIFY(host.vectorKey()->isSelected(a));
        QVERIFY(host.vectorKey()->isSelected(b));
        host.hover(Host::px(0, 50));
        log.take();
        host.press(Host::px(0, 50));
        QVERIFY(!canvas->selectionActive);
        QVERIFY(!host.vectorKey()->isSelected(a));
        // The option docks lose the stroke's properties again, its feather too.
        const QStringList cleared = log.take();
        QVERIFY(cleared.contains("width -1"));
        QVERIFY(cleared.contains("feather -1"));
        host.release(Host::px(0, 50));
        host.hover(Host::px(30, 1));
        host.press(Host::px(30, 1));
        QVERIFY(!host.vectorKey()->isSelected(a));
        QVERIFY(host.vectorKey()->isSelected(b));
    }

    // A press between the selected strokes, on none of them, drags them
    // all; Return commits the move.
    void vectorPressWithinTheSelection()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        const int a = host.addCurve(QPointF(-40, -20), QPointF(-20, -20));
        const int b = host.addCurve(QPointF(20, 20), QPointF(40, 20));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        canvas->selectAll();
        const QRectF selected = canvas->selectionRect;
        host.stroke(Host::px(0, 0), {Host::px(0, 5), Host::px(0, 10)});
        QVERIFY(canvas->selectionActive);
        QCOMPARE(canvas->transformedSelectionRect, selected.translated(0, 10));
        host.key(QEvent::KeyPress, Qt::Key_Return);
        QCOMPARE(host.vertex(a, -1), QPointF(-40, -10));
        QCOMPARE(host.vertex(b, -1), QPointF(20, 30));
    }

    // The strokes hovered last can be gone by the press (an undo took them):
    // the press picks only strokes the frame has, and here none.
    void pressAfterUndoOfTheHoveredStroke()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.addCurve(QPointF(-40, 0), QPointF(-20, 0));
        host.editor.backup("Pen");
        const int added = host.addCurve(QPointF(20, 0), QPointF(40, 0));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        host.hover(Host::px(30, 0));
        QCOMPARE(canvas->closestCurves, QList<int>{added});
        host.editor.undo();
        QCOMPARE(host.vectorKey()->curves.size(), 1);
        host.press(Host::px(30, 0));
        host.drag(Host::px(40, 0));
        host.release(Host::px(40, 0));
        canvas->repaint();
        QVERIFY(canvas->closestCurves.isEmpty());
        QVERIFY(!canvas->selectionActive);
        QCOMPARE(host.vectorKey()->getFirstSelectedCurve(), -1);
    }

    // A press in an area picks the area; a move of strokes still pending
    // then is committed, not dropped.
    void areaPickKeepsAPendingMove()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        VectorImage* key = host.vectorKey();
        // A closed square (its own curve, so nothing joins it) and a stroke.
        BezierCurve square(QList<QPointF>{QPointF(-60, -20), QPointF(-20, -20), QPointF(-20, 20),
                                          QPointF(-60, 20), QPointF(-60, -20)});
        key->curves.append(square);
        key->addArea(BezierArea({VertexRef(0, -1), VertexRef(0, 0), VertexRef(0, 1), VertexRef(0, 2),
                                 VertexRef(0, 3)},
                                2));
        const int stroke = host.addCurve(QPointF(20, 0), QPointF(40, 0));
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        host.hover(Host::px(30, 0));
        host.press(Host::px(30, 0));
        host.drag(Host::px(30, 10));
        host.release(Host::px(30, 10));
        QCOMPARE(host.vertex(stroke, -1), QPointF(20, 0));

        host.hover(Host::px(-40, 0));
        QVERIFY(canvas->closestCurves.isEmpty());
        host.press(Host::px(-40, 0));
        host.release(Host::px(-40, 0));
        QVERIFY(key->isAreaSelected(0));
        QVERIFY(canvas->selectionActive);
        QCOMPARE(host.vertex(stroke, -1), QPointF(20, 10));
    }

    void vectorDragIsShown_data()
    {
        QTest::addColumn<bool>("sharedArea");
        QTest::newRow("strokes alone") << false;
        // An area on a moved and a staying stroke stretches: the key is drawn
        // whole at each step.
        QTest::newRow("an area across") << true;
    }

    // During the drag the picture shows the selection where the pointer has
    // taken it (moved, then scaled), and after the release too.
    void vectorDragIsShown()
    {
        QFETCH(bool, sharedArea);
        Host host;
        host.editor.setCurrentLayer(1);
        const int moved = host.addCurve(QPointF(-40, 0), QPointF(-20, 0), 6);
        const int staying = host.addCurve(QPointF(40, 0), QPointF(60, 0), 6);
        if (sharedArea) {
            host.vectorKey()->addArea(BezierArea({VertexRef(moved, -1), VertexRef(moved, 1),
                                                  VertexRef(staying, 1), VertexRef(staying, -1)},
                                                 1));
        }
        ScribbleArea* canvas = host.canvas();
        host.editor.toolSet->moveOn();
        host.hover(Host::px(-30, 0));
        host.press(Host::px(-30, 0));
        QVERIFY(host.vectorKey()->isSelected(moved));
        auto shown = [&](qreal x, qreal y) {
            canvas->repaint();
            const QColor c = canvas->getCanvas().toImage().pixelColor(Host::px(x, y).toPoint());
            // Black, or the blue of a selected stroke; white is empty.
            return c.lightness() < 200;
        };
        host.drag(Host::px(-30, 20));
        host.drag(Host::px(-30, 40));
        QVERIFY(shown(-30, 40));
        QVERIFY(!shown(-30, 0));
        QVERIFY(shown(50, 0));
        host.drag(Host::px(-30, 60));
        QVERIFY(shown(-30, 60));
        QVERIFY(!shown(-30, 40));
        host.release(Host::px(-30, 60));
        QVERIFY(shown(-30, 60));
        QVERIFY(!shown(-30, 0));

        // Its right end dragged 20 further: twice as long.
        const QRectF frame = canvas->transformedSelectionRect;
        host.hover(Host::px(frame.right(), frame.bottom()));
        host.press(Host::px(frame.right(), frame.bottom()));
        QCOMPARE(canvas->getMoveMode(), ScribbleArea::BOTTOM_RIGHT);
        host.drag(Host::px(frame.right() + 10, frame.bottom()));
        host.drag(Host::px(frame.right() + 20, frame.bottom()));
        QVERIFY(shown(-5, 60));
        host.release(Host::px(frame.right() + 20, frame.bottom()));
        QVERIFY(shown(-5, 60));
        host.key(QEvent::KeyPress, Qt::Key_Return);
        QVERIFY(shown(-5, 60));
        QCOMPARE(host.vertex(moved, 1).x(), frame.right() + 20);
    }

    // An undo on a vector layer with nothing selected leaves no selection:
    // the arrows go on stepping through the frames.
    void undoLeavesNoEmptySelection()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.editor.backup("Pen");
        host.addCurve(QPointF(-40, 0), QPointF(-20, 0));
        host.canvas()->setModified(1, 1);
        host.editor.undo();
        QVERIFY(!host.canvas()->selectionActive);
        QVERIFY(!host.key(QEvent::KeyPress, Qt::Key_Right));
        QCOMPARE(host.editor.currentFrame, 2);
    }
};

TARVIK_GUI_TEST_MAIN(TestSelectTools)
#include "tst_selecttools.moc"
