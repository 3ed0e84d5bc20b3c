/*
 * Exercises selecting, moving, deleting and pasting on the strokes and areas of a frame, and
 * checks above all that areas still name the right points after strokes are removed, cut or
 * renumbered. An area holds pairs of stroke number and vertex number, so an operation that shifts
 * either number has to rewrite those pairs or drop the area. The tests share no state: each builds
 * its own small frame from evenly spaced strokes, runs an operation and compares numbers and
 * positions with values worked out by hand. Two tests use random frames instead, one comparing two
 * ways of deleting points, the other looking for references that name no point.
 */
#include <QtTest>

#include <algorithm>
#include <random>

#include "vectorimage.h"
#include "vectorselection.h"
#include "vectortestutil.h"

namespace {

// A horizontal stroke of n segments at height y: points (0,y), (10,y), ...
BezierCurve row(int n, double y, int colourNumber = 0)
{
    // The loop includes k = n, so n segments give n + 1 points. The first is the origin, numbered
    // -1, and vertex v lies at x = 10 * (v + 1): row(2, 0) has its origin at x 0, vertex 0 at 10
    // and vertex 1 at 20. The expected positions in the tests rest on this.
    QList<QPointF> points;
    for (int k = 0; k <= n; ++k)
        points << QPointF(10.0 * k, y);
    return straightCurve(points, colourNumber);
}

} // namespace

// Frames get a null object here, as nothing is painted and no palette is looked up.
class TestVectorSelection : public QObject
{
    Q_OBJECT

private slots:
    void selectByRectangle()
    {
        VectorImage image(nullptr);
        image.curves.append(row(2, 0));  // points at x 0, 10, 20
        image.curves.append(row(1, 50)); // points at x 0, 10
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {0, 1}, {1, 0}, {1, -1}}), 1));

        // Only the origin of stroke 0 and of stroke 1 inside.
        image.select(QRectF(-1, -1, 5, 60));
        QVERIFY(!image.isSelected(0));
        QVERIFY(!image.isSelected(1));
        QVERIFY(!image.isAreaSelected(0));

        // One inner vertex selects its whole stroke.
        image.deselectAll();
        // Spans x 5 to 15, which holds only vertex 0 of stroke 0, at x 10. The origin at x 0 lies
        // outside, yet it is selected along with the rest of the stroke.
        image.select(QRectF(5, -1, 10, 2));
        QVERIFY(image.isSelected(0));
        QVERIFY(image.isSelected(0, -1));
        QVERIFY(!image.isSelected(1));
        // The bounds cover the whole stroke, not the rectangle used to select it. The height is 0
        // because the stroke is horizontal.
        QCOMPARE(image.getSelectionRect(), QRectF(0, 0, 20, 0));

        // The area needs its whole outline inside.
        image.select(QRectF(-1, -1, 22, 40));
        QVERIFY(!image.isAreaSelected(0));
        image.select(QRectF(-1, -1, 22, 52));
        QVERIFY(image.isAreaSelected(0));
        QVERIFY(image.isSelected(1));
        QCOMPARE(image.getFirstSelectedArea(), 0);
    }

    void selectionQueries()
    {
        VectorImage image(nullptr);
        for (int i = 0; i < 3; ++i)
            image.curves.append(row(2, 10.0 * i));
        image.addArea(BezierArea(refs({{0, -1}, {0, 1}, {1, 1}}), 0));
        // An empty list counts as selected, for strokes and for points alike, since no entry in it
        // is unselected. Callers that need a real selection have to test for emptiness themselves.
        QVERIFY(image.isSelected(QList<int>()));
        QVERIFY(image.isSelected(QList<VertexRef>()));
        QCOMPARE(image.getFirstSelectedCurve(), -1);
        QCOMPARE(image.getFirstSelectedArea(), -1);

        // Both vertices of stroke 1 but not its origin. The stroke is then only partly selected:
        // isSelected(1) is false, and getFirstSelectedCurve() passes over it and returns -1.
        image.setSelected(QList<VertexRef>({VertexRef(1, 0), VertexRef(1, 1)}), true);
        QVERIFY(image.isSelected(QList<VertexRef>({VertexRef(1, 0), VertexRef(1, 1)})));
        QVERIFY(!image.isSelected(1));
        QVERIFY(image.curves.at(1).isPartlySelected());
        QCOMPARE(image.getFirstSelectedCurve(), -1);

        // Given as 2, 1 on purpose: the first selected stroke is the one with the lowest number,
        // 1, not the one named first.
        image.setSelected(QList<int>({2, 1}), true);
        QVERIFY(image.isSelected(QList<int>({1, 2})));
        QVERIFY(!image.isSelected(QList<int>({0, 1})));
        QCOMPARE(image.getFirstSelectedCurve(), 1);

        // Covers strokes only; an area has to be selected through setAreaSelected().
        image.selectAll();
        QVERIFY(image.isSelected(QList<int>({0, 1, 2})));
        QVERIFY(!image.isAreaSelected(0));
        image.setAreaSelected(0, true);
        QVERIFY(image.isAreaSelected(0));

        // A pending move belongs to the selection, so deselectAll() has to reset it too. If it
        // stayed, it would act on whatever is selected next.
        image.setSelectionTransformation(QTransform::fromTranslate(3, 3));
        image.deselectAll();
        QVERIFY(!image.curves.at(0).isPartlySelected());
        QVERIFY(!image.isAreaSelected(0));
        QCOMPARE(image.getSelectionRect(), QRectF(0, 0, 0, 0));
        QVERIFY(image.selectionTransformation.isIdentity());
    }

    void selectionTransformation()
    {
        VectorImage image(nullptr);
        image.curves.append(row(2, 0));
        image.curves.append(row(1, 20));
        // Stroke 0 has only its last vertex selected and stroke 1 is selected whole, so the move
        // below must work point by point.
        image.setSelected(0, 1, true);
        image.setSelected(1, true);
        image.setModified(false);
        // Only records the move. The frame already counts as modified, although the stored points
        // change no earlier than applySelectionTransformation().
        image.setSelectionTransformation(QTransform::fromTranslate(0, 5));
        QVERIFY(image.isModified());
        QCOMPARE(image.curves.at(0).getVertex(1), QPointF(20, 0)); // stored unchanged

        // Adds 5 to y for selected points only: vertex 1 of stroke 0 goes from (20, 0) to (20, 5),
        // while its unselected neighbour stays at (10, 0). The pending transformation is then
        // identity again, so that applying twice cannot move the points twice, and the selection
        // itself is kept.
        image.applySelectionTransformation();
        QCOMPARE(image.curves.at(0).getVertex(1), QPointF(20, 5));
        QCOMPARE(image.curves.at(0).getVertex(0), QPointF(10, 0));
        QCOMPARE(image.curves.at(1).getVertex(-1), QPointF(0, 25));
        QVERIFY(image.selectionTransformation.isIdentity());
        QVERIFY(image.isSelected(0, 1));
        // Bounds of the partly selected strokes, as moved.
        QCOMPARE(image.getSelectionRect(),
                 image.curves.at(0).getBoundingRect() | image.curves.at(1).getBoundingRect());
    }

    // Strokes 1 and 3 of four selected: 0 and 2 remain, areas on 1 or 3 go,
    // references to old stroke 2 become 1.
    void deleteSelection()
    {
        VectorImage image(nullptr);
        // The colour number equals the stroke number, so the checks after deletion can tell which
        // strokes survived.
        for (int i = 0; i < 4; ++i)
            image.curves.append(row(1, 10.0 * i, i));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {2, 0}, {2, -1}}), 7));
        image.addArea(BezierArea(refs({{0, -1}, {1, 0}, {2, 0}}), 8));
        image.addArea(BezierArea(refs({{2, -1}, {3, 0}, {2, 0}}), 9));
        image.addArea(BezierArea(refs({{2, -1}, {2, 0}, {0, 0}}), 10));
        // The area with colour 10 lies on strokes 0 and 2, which both stay. It goes because it is
        // selected itself.
        image.setAreaSelected(3, true);
        image.setSelected(QList<int>({1, 3}), true);
        image.deleteSelection();
        QCOMPARE(image.curves.size(), 2);
        QCOMPARE(image.curves.at(0).getColourNumber(), 0);
        QCOMPARE(image.curves.at(1).getColourNumber(), 2);
        QCOMPARE(image.areas.size(), 1);
        QCOMPARE(image.areas.at(0).getColourNumber(), 7);
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {1, 0}, {1, -1}}));
        VERIFY_AREA_REFS(image);
    }

    void eraseOrigin()
    {
        VectorImage image(nullptr);
        image.curves.append(row(2, 0));
        image.curves.append(row(2, 10));
        image.addArea(BezierArea(refs({{0, 0}, {0, 1}, {1, 1}}), 1));
        image.addArea(BezierArea(refs({{0, -1}, {0, 1}, {1, 1}}), 2));
        // Without its origin the stroke starts at the old vertex 0, so its remaining numbers drop
        // by one: {0, 0} becomes {0, -1} and {0, 1} becomes {0, 0}. The reference to stroke 1
        // keeps its number. The second area named the erased origin and goes.
        image.removeVertex(0, -1);
        QCOMPARE(image.curves.at(0).getVertexSize(), 1);
        QCOMPARE(image.curves.at(0).getVertex(-1), QPointF(10, 0));
        QCOMPARE(image.areas.size(), 1);
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {1, 1}}));
        VERIFY_AREA_REFS(image);
    }

    void eraseLastVertex()
    {
        VectorImage image(nullptr);
        image.curves.append(row(3, 0));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {0, 1}}), 1));
        // Nothing follows the last vertex, so no number shifts and the area, which uses only lower
        // ones, stays as it was.
        image.removeVertex(0, 2);
        QCOMPARE(image.curves.at(0).getVertexSize(), 2);
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {0, 1}}));
    }

    // Erasing vertex 2 of a five-segment stroke cuts it: the head keeps the
    // origin to old vertex 1, old vertices 3 and 4 become a new stroke.
    void eraseInnerVertexSplits()
    {
        VectorImage image(nullptr);
        image.curves.append(row(5, 0));
        image.curves.append(row(1, 30));
        // Runs through both sides of the cut, and backwards along the tail. Old vertices 4 and 3
        // become vertex 0 and the origin of the new stroke, while {0, 1} stays in the head.
        image.addArea(BezierArea(refs({{0, 4}, {0, 3}, {1, 0}, {0, 1}}), 1));
        image.addArea(BezierArea(refs({{0, 2}, {1, 0}}), 2));
        image.removeVertex(0, 2);
        QCOMPARE(image.curves.size(), 3);
        QCOMPARE(image.curves.at(0).getVertexSize(), 2);
        QCOMPARE(image.curves.at(0).getVertex(1), QPointF(20, 0));
        // The tail takes the number after the existing strokes, so stroke 1 and the references to
        // it need no change.
        QCOMPARE(image.curves.at(2).getVertexSize(), 1);
        QCOMPARE(image.curves.at(2).getVertex(-1), QPointF(40, 0));
        QCOMPARE(image.curves.at(2).getVertex(0), QPointF(50, 0));
        QCOMPARE(image.areas.size(), 1);
        QCOMPARE(image.areas.at(0).vertex, refs({{2, 0}, {2, -1}, {1, 0}, {0, 1}}));
        VERIFY_AREA_REFS(image);
    }

    // The cut ends with an empty head or an empty tail: areas through the
    // points that disappear with them go too, the others keep valid numbers.
    void eraseNextToAnEnd_data()
    {
        QTest::addColumn<int>("vertex");
        QTest::addColumn<int>("curveCount");
        QTest::addColumn<int>("areaCount");
        QTest::newRow("vertex 0: head is only the origin") << 0 << 3 << 3;
        QTest::newRow("second to last: tail is only the last point") << 2 << 3 << 3;
    }

    void eraseNextToAnEnd()
    {
        QFETCH(int, vertex);
        QFETCH(int, curveCount);
        QFETCH(int, areaCount);
        VectorImage image(nullptr);
        image.curves.append(row(1, 20));
        image.curves.append(row(4, 0)); // points -1 .. 3
        image.curves.append(row(1, 40));
        // The first area needs the origin of stroke 1 and the second its last point, so each case
        // removes exactly one of them. The third uses vertex 1, which survives both cuts, and the
        // fourth does not touch stroke 1 at all.
        image.addArea(BezierArea(refs({{1, -1}, {0, 0}, {2, 0}}), 1));
        image.addArea(BezierArea(refs({{1, 3}, {0, 0}, {2, 0}}), 2));
        image.addArea(BezierArea(refs({{1, 1}, {0, 0}, {2, -1}}), 3));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {2, -1}}), 4));
        // Erasing vertex 0 leaves the origin alone in front, and erasing vertex 2 leaves vertex 3
        // alone behind. A single point is no stroke, so one part remains and the count stays 3.
        image.removeVertex(1, vertex);
        QCOMPARE(image.curves.size(), curveCount);
        QCOMPARE(image.areas.size(), areaCount);
        VERIFY_AREA_REFS(image);
        // The untouched area keeps its strokes under their new numbers.
        const BezierArea& last = image.areas.last();
        QCOMPARE(last.getColourNumber(), 4);
        // Compared by position because the stroke numbers may have changed on the way: whatever
        // they are now, they must lead to the origins at y 20 and y 40.
        QCOMPARE(image.getVertex(last.vertex.at(0)), QPointF(0, 20));
        QCOMPARE(image.getVertex(last.vertex.at(2)), QPointF(0, 40));
    }

    void eraseOneSegmentStroke_data()
    {
        QTest::addColumn<int>("vertex");
        QTest::newRow("origin") << -1;
        QTest::newRow("end") << 0;
    }

    void eraseOneSegmentStroke()
    {
        QFETCH(int, vertex);
        VectorImage image(nullptr);
        image.curves.append(row(1, 0));
        image.curves.append(row(2, 10));
        image.addArea(BezierArea(refs({{0, -1}, {1, 0}, {1, 1}}), 1));
        image.addArea(BezierArea(refs({{1, -1}, {1, 0}, {1, 1}}), 2));
        // Either end leaves one point, so the whole stroke goes. Stroke 1 becomes stroke 0, and
        // the area lying only on it follows with its vertex numbers unchanged.
        image.removeVertex(0, vertex);
        QCOMPARE(image.curves.size(), 1);
        QCOMPARE(image.curves.at(0).getVertexSize(), 2);
        QCOMPARE(image.areas.size(), 1);
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {0, 1}}));
    }

    // Every selected point goes, also when erasing one renumbers the next.
    void deleteSelectedPoints()
    {
        VectorImage image(nullptr);
        image.curves.append(row(4, 0));
        image.curves.append(row(1, 10));
        image.curves.append(row(3, 20));
        image.addArea(BezierArea(refs({{2, -1}, {2, 0}, {2, 1}}), 1));
        image.setSelected(0, -1, true);
        image.setSelected(0, 0, true); // becomes the origin once the origin is gone
        // Stroke 1 has a single segment, so losing its origin removes it altogether and stroke 2
        // moves down to number 1. Its own selected points must still be found after that.
        image.setSelected(1, -1, true);
        image.setSelected(2, 1, true);
        image.setSelected(2, 2, true);
        image.setModified(false);
        image.deleteSelectedPoints();
        QVERIFY(image.isModified());
        for (const BezierCurve& curve : image.curves)
            QVERIFY(!curve.isPartlySelected());
        // Stroke 0 keeps x 20..40; stroke 1 is gone; stroke 2 keeps x 0..10.
        QCOMPARE(image.curves.size(), 2);
        QCOMPARE(image.curves.at(0).getVertex(-1), QPointF(20, 0));
        QCOMPARE(image.curves.at(0).getVertexSize(), 2);
        QCOMPARE(image.curves.at(1).getVertex(-1), QPointF(0, 20));
        QCOMPARE(image.curves.at(1).getVertexSize(), 1);
        // The area named vertex 1 of the old stroke 2, which was among the erased points.
        QVERIFY(image.areas.isEmpty());
    }

    // Deleting a list of points leaves the frame exactly as selecting them
    // and deleting the selected points does, and every other point keeps its
    // selection (the eraser erases what its stroke touched, not what the
    // smudge tool left selected).
    void deletePointsAsSelected()
    {
        // A fixed seed gives the same frames on every run, so a reported trial number can be found
        // again.
        QRandomGenerator random(7);
        for (int trial = 0; trial < 200; ++trial) {
            VectorImage frame(nullptr);
            const int strokes = 1 + random.bounded(5);
            for (int i = 0; i < strokes; ++i)
                frame.curves.append(row(1 + random.bounded(5), 10.0 * i));
            for (int a = 0; a < 4; ++a) {
                // The modulo wraps from the last stroke to stroke 0. In a frame with one stroke
                // the area names vertex 0 of that stroke twice.
                const int c = random.bounded(frame.curves.size());
                frame.addArea(BezierArea(refs({{c, -1}, {c, 0}, {(c + 1) % strokes, 0}}), 1));
            }
            QList<VertexRef> erased;
            // Holds positions rather than references, since deleting points renumbers those that
            // stay.
            QList<QPointF> kept;
            // Copied before any point is selected. From here on the copy has the points to erase
            // selected, while the original has other points selected and gets the erased ones as a
            // list.
            VectorImage marked = frame;
            for (const VertexRef& ref : frame.getAllVertices()) {
                // About a third of the points are erased, a third are selected and meant to stay
                // so, and the rest are neither.
                const int roll = random.bounded(3);
                if (roll == 0) {
                    erased << ref;
                    // Now and then twice, as a stroke passing over a point again.
                    if (random.bounded(4) == 0)
                        erased << ref;
                    marked.setSelected(ref, true);
                } else if (roll == 1) {
                    kept << frame.getVertex(ref);
                    frame.setSelected(ref, true);
                }
            }
            // deletePoints() has to give the same result for any order of the list, duplicates
            // included, although each removal can shift the numbers of the points still to come.
            std::shuffle(erased.begin(), erased.end(), std::mt19937(trial));
            frame.deletePoints(erased);
            marked.deleteSelectedPoints();

            const QString at = QStringLiteral("trial %1").arg(trial);
            QVERIFY2(frame.curves.size() == marked.curves.size(), qPrintable(at));
            QList<QPointF> stillSelected;
            QList<QPointF> remaining;
            for (int c = 0; c < frame.curves.size(); ++c) {
                // Sizes are compared before the points, so that the inner loop reads only vertices
                // that exist in both frames.
                QCOMPARE(frame.getCurveSize(c), marked.getCurveSize(c));
                for (int v = -1; v < frame.getCurveSize(c); ++v) {
                    QCOMPARE(frame.getVertex(c, v), marked.getVertex(c, v));
                    remaining << frame.getVertex(c, v);
                    if (frame.isSelected(c, v))
                        stillSelected << frame.getVertex(c, v);
                }
            }
            // A cut may leave a lone point, which goes: the selected points
            // that remain are still selected.
            kept.erase(std::remove_if(kept.begin(), kept.end(), [&](QPointF p) { return !remaining.contains(p); }),
                       kept.end());
            QCOMPARE(frame.areas.size(), marked.areas.size());
            for (int a = 0; a < frame.areas.size(); ++a)
                QCOMPARE(frame.areas.at(a).vertex, marked.areas.at(a).vertex);
            // Every point has a position of its own here.
            auto byPosition = [](QPointF p, QPointF q) { return p.x() != q.x() ? p.x() < q.x() : p.y() < q.y(); };
            // Points were noted in their old order, and a cut can place a tail behind other
            // strokes, so both lists are sorted before they are compared.
            std::sort(kept.begin(), kept.end(), byPosition);
            std::sort(stillSelected.begin(), stillSelected.end(), byPosition);
            QVERIFY2(stillSelected == kept, qPrintable(at));
        }
    }

    void paste()
    {
        VectorImage source(nullptr);
        for (int i = 0; i < 4; ++i)
            source.curves.append(row(1, 10.0 * i, i));
        source.addArea(BezierArea(refs({{1, -1}, {1, 0}, {3, 0}, {3, -1}}), 5));
        source.addArea(BezierArea(refs({{1, -1}, {2, 0}, {3, 0}}), 6));
        // Stroke 3 has a single segment and thus no vertex 7. The area must not be pasted, even
        // though the stroke it names is selected.
        source.addArea(BezierArea(refs({{3, -1}, {3, 7}}), 7)); // names no point
        source.setSelected(1, true);
        source.setSelected(3, true);
        source.setSelected(2, 0, true); // partly selected only

        VectorImage target(nullptr);
        target.curves.append(row(1, 100));
        target.setModified(false);
        // Only wholly selected strokes are taken over. The target already has one stroke, so
        // source strokes 1 and 3 become 1 and 2, and area references are rewritten to match. The
        // area with colour 6 also needs stroke 2, which is not copied, and stays behind.
        target.paste(source);
        QVERIFY(target.isModified());
        QCOMPARE(target.curves.size(), 3);
        QCOMPARE(target.curves.at(1).getColourNumber(), 1);
        QCOMPARE(target.curves.at(2).getColourNumber(), 3);
        QVERIFY(target.isSelected(1) && target.isSelected(2));
        QCOMPARE(target.areas.size(), 1);
        QCOMPARE(target.areas.at(0).vertex, refs({{1, -1}, {1, 0}, {2, 0}, {2, -1}}));
        QCOMPARE(target.areas.at(0).path, source.areas.at(0).path);
        // The pasted strokes lie at y 10 and y 30 and arrive selected. The target's own stroke at
        // y 100 is not part of the selection.
        QCOMPARE(target.getSelectionRect(), QRectF(0, 10, 10, 20));
        VERIFY_AREA_REFS(target);

        // Pasting a frame into itself doubles its selected strokes once.
        target.paste(target);
        QCOMPARE(target.curves.size(), 5);
        QCOMPARE(target.areas.size(), 2);
        VERIFY_AREA_REFS(target);
    }

    void applyToSelection()
    {
        VectorImage image(nullptr);
        image.curves.append(row(2, 0, 1));
        image.curves.append(row(2, 10, 1));
        image.addArea(BezierArea(refs({{0, -1}, {0, 1}, {1, 1}}), 1));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {1, 1}}), 1));
        image.setSelected(0, true);
        image.setSelected(1, 0, true); // partly selected: left alone
        image.setAreaSelected(1, true);

        // Colour goes to selected areas as well as to selected strokes. The first area keeps
        // colour 1 although it touches the selected stroke 0, because it is not selected itself.
        image.applyColourToSelection(4);
        image.applyWidthToSelection(7.5);
        image.applyFeatherToSelection(2.5);
        image.applyInvisibilityToSelection(true);
        image.applyVariableWidthToSelection(true);
        const BezierCurve& chosen = image.curves.at(0);
        const BezierCurve& other = image.curves.at(1);
        QCOMPARE(chosen.getColourNumber(), 4);
        QCOMPARE(chosen.getWidth(), 7.5);
        QCOMPARE(chosen.getFeather(), 2.5);
        QVERIFY(chosen.isInvisible());
        QVERIFY(chosen.getVariableWidth());
        QCOMPARE(other.getColourNumber(), 1);
        QCOMPARE(other.getWidth(), 1.0);
        QCOMPARE(other.getFeather(), 0.0);
        QVERIFY(!other.isInvisible());
        QVERIFY(!other.getVariableWidth());
        QCOMPARE(image.areas.at(0).getColourNumber(), 1);
        QCOMPARE(image.areas.at(1).getColourNumber(), 4);
    }

    // Random sequences of the operations that remove, cut or split strokes,
    // on frames full of areas: after each one every reference names a point.
    void renumberingKeepsReferencesValid()
    {
        QRandomGenerator random(3);
        for (int trial = 0; trial < 30; ++trial) {
            VectorImage image(nullptr);
            const int strokes = 3 + random.bounded(6);
            for (int i = 0; i < strokes; ++i)
                image.curves.append(row(1 + random.bounded(6), 10.0 * i));
            for (int a = 0; a < 12; ++a) {
                QList<VertexRef> loop;
                const int count = 1 + random.bounded(6);
                for (int k = 0; k < count; ++k) {
                    const int c = random.bounded(image.curves.size());
                    // Draws from -1 to the last vertex, so the origin can come up too. A loop may
                    // name the same point more than once.
                    loop << VertexRef(c, random.bounded(image.getCurveSize(c) + 1) - 1);
                }
                image.addArea(BezierArea(loop, 1));
            }
            // Ends early once the operations have used up the strokes, as there is then no stroke
            // to draw a number from.
            for (int step = 0; step < 25 && !image.curves.isEmpty(); ++step) {
                const int c = random.bounded(image.curves.size());
                const int v = random.bounded(image.getCurveSize(c) + 1) - 1;
                const int kind = random.bounded(6);
                QString what;
                switch (kind) {
                case 0:
                    image.removeVertex(c, v);
                    what = "removeVertex";
                    break;
                case 1:
                    image.deselectAll();
                    image.setSelected(c, true);
                    // With one or two strokes left this is stroke c again, and only one stroke is
                    // deleted.
                    image.setSelected((c + 2) % image.curves.size(), true);
                    image.deleteSelection();
                    what = "deleteSelection";
                    break;
                case 2:
                    image.deselectAll();
                    image.setSelected(c, v, true);
                    // The neighbouring vertex is capped at the last one; when v is already the
                    // last, the same point is selected twice.
                    image.setSelected(c, qMin(v + 1, image.getCurveSize(c) - 1), true);
                    image.deleteSelectedPoints();
                    what = "deleteSelectedPoints";
                    break;
                case 3:
                    image.removeCurveAt(c);
                    what = "removeCurveAt";
                    break;
                case 4:
                    // The origin's number -1 is raised to 0, so addPoint() gets a vertex number
                    // from 0 up.
                    image.addPoint(c, qMax(0, v), random.bounded(1.0));
                    what = "addPoint";
                    break;
                default: {
                    // Removing the only vertex leaves a stroke with just an origin, the kind
                    // clean() takes out.
                    BezierCurve bare = row(1, -10);
                    bare.removeVertex(0);
                    image.curves.insert(c, bare);
                    // Inserting into the list directly does not touch the areas, so references
                    // from c upwards are raised by hand to keep naming their own strokes. clean()
                    // then has to lower them again.
                    for (BezierArea& area : image.areas)
                        for (VertexRef& ref : area.vertex)
                            if (ref.curveNumber >= c)
                                ref.curveNumber++;
                    // Has to come before clean(), which reports the number of the stroke it
                    // removes. The test also fails if that message never appears, so this checks
                    // that clean() found the stroke.
                    QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("CLEAN %1").arg(c)));
                    image.clean();
                    what = "clean";
                }
                }
                // Checked after every step rather than once at the end, so that a failure names
                // the operation that caused it.
                const QString problem = areaRefProblem(image);
                QVERIFY2(problem.isEmpty(),
                         qPrintable(QString("trial %1 step %2 after %3: %4")
                                        .arg(trial).arg(step).arg(what, problem)));
            }
        }
    }

    void vectorSelectionRecord()
    {
        VectorSelection selection;
        QVERIFY(selection.vertex.isEmpty() && selection.curve.isEmpty());
        // Of a list only the first entry is recorded: 4 is kept and 7 is dropped. Empty lists add
        // nothing.
        selection.add(QList<int>({4, 7}));
        QCOMPARE(selection.curve, QList<int>({4}));
        selection.add(QList<int>());
        selection.add(QList<VertexRef>());
        // A point also records its stroke, so {2, 3} adds 2 to the strokes; {5, 1} is ignored as
        // the second entry.
        selection.add(refs({{2, 3}, {5, 1}}));
        QCOMPARE(selection.vertex, refs({{2, 3}}));
        QCOMPARE(selection.curve, QList<int>({4, 2}));
        // Repeats are kept: stroke 9 is added once by itself and once through its origin, and is
        // listed twice.
        selection.add(9);
        selection.add(VertexRef(9, -1));
        QCOMPARE(selection.curve, QList<int>({4, 2, 9, 9}));
        selection.clear();
        QVERIFY(selection.vertex.isEmpty() && selection.curve.isEmpty());
    }
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in a
// source file rather than a header.
QTEST_MAIN(TestVectorSelection)
#include "tst_vectorselection.moc"
