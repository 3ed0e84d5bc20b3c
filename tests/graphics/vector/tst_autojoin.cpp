/*
 * Tests how a new stroke is joined to the frame it is drawn on: addCurve closes it, snaps ends
 * that come near other strokes and splits strokes where they cross, while the areas' references
 * follow every split. The small cases set up a frame, run addCurve, addPoint or removeCurveAt once
 * and compare points and references with hand-worked values. The last two tests draw seeded random
 * strokes: one checks the references after each stroke, the other runs plainAddCurve beside
 * addCurve and compares both frames with sameFrame. Those two frames carry over from round to
 * round, so both must get the same operations in the same order.
 */
#include <QtTest>

#include "vectorimage.h"
#include "vectortestutil.h"

namespace {

// The difference is limited per axis, not by distance. It serves points computed as crossings,
// where QCOMPARE's much finer tolerance for QPointF could fail on rounding alone.
bool near(const QPointF& a, const QPointF& b, double eps = 1e-6)
{
    return qAbs(a.x() - b.x()) <= eps && qAbs(a.y() - b.y()) <= eps;
}

double dist(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The joining done plainly, every segment against every segment, without
// the frame's early rejection of far strokes: both must give the same frame.
void plainAddCurve(VectorImage& image, BezierCurve& stroke, double scale)
{
    // The snapping reach in frame units: width 1 at scale 2 gives max(0.5, 1.5) = 1.5. The order
    // of the steps below decides the result, since each works on points that earlier steps have
    // moved or added.
    const double T = qMax(stroke.getWidth() / scale, 3.0 / scale);
    QList<Intersection> found;
    for (int i = 0; i < stroke.getVertexSize(); ++i)
        for (int j = i + 1; j < stroke.getVertexSize(); ++j) {
            found.clear();
            if (BezierCurve::findIntersection(stroke, i, stroke, j, found)) {
                // Splitting i pushes the other segment from j to j + 1. If segments 0 and 3 cross,
                // 0 is split, i becomes 1, the other segment is now 4 and is split there, and j
                // ends on 5, its second half. The inner loop then goes on with the second half of
                // the first segment.
                stroke.addPoint(i, found.first().t1);
                ++i;
                ++j;
                stroke.addPoint(j, found.first().t2);
                ++j;
            }
        }
    // Taken after the self-crossings are split, as those add vertices. It stays right through the
    // next pass, which moves the stroke's ends but adds no vertex to it.
    const int last = stroke.getVertexSize() - 1;
    if (dist(stroke.getVertex(-1), stroke.getVertex(last)) < T)
        stroke.setLastVertex(stroke.getVertex(-1));
    // The sum of the distances to a and b for a point lying T off the middle of the line between
    // them. With a and b 24 apart and T 3 it is 2 * sqrt(144 + 9), about 24.7. The callers accept
    // up to three times that, a coarse test that leaves the real limit to findDistance.
    auto zone = [&](QPointF a, QPointF b) { return 2 * std::sqrt(dist(a, b) * dist(a, b) / 4 + T * T); };
    for (int s = 0; s < image.curves.size(); ++s)
        for (int k = 0; k < image.curves.at(s).getVertexSize(); ++k) {
            const QPointF a = image.curves.at(s).getVertex(k - 1);
            const QPointF b = image.curves.at(s).getVertex(k);
            const double z = zone(a, b);
            // a, b and z stay as read above, even when a split for the origin has turned segment k
            // into its first half. The second half gets its turn as k + 1, since the loop reads
            // the vertex count again on each step.
            for (int end : {-1, last}) {
                const QPointF e = stroke.getVertex(end);
                QPointF to = e;
                // Left at -1, it says that the end went onto an existing vertex and the segment
                // needs no split.
                qreal t = -1;
                if (dist(e, a) <= 0.2 * T)
                    to = a;
                else if (dist(e, b) <= 0.2 * T)
                    to = b;
                else if (dist(e, a) + dist(e, b) <= 3 * z) {
                    QPointF q;
                    if (BezierCurve::findDistance(image.curves.at(s), k, e, q, t) < T)
                        to = q;
                    else
                        continue;
                } else
                    continue;
                end == -1 ? stroke.setOrigin(to) : stroke.setLastVertex(to);
                if (t >= 0)
                    image.addPoint(s, k, t);
            }
        }
    // The roles are now reversed: ends of old strokes snap onto the new one, then crossings are
    // split. Vertices added to the stroke here raise the loop's limit, so both parts of a split
    // segment are visited.
    for (int p = 0; p < stroke.getVertexSize(); ++p)
        for (int q = 0; q < image.curves.size(); ++q) {
            const QPointF a = stroke.getVertex(p - 1);
            const QPointF b = stroke.getVertex(p);
            const double z = zone(a, b);
            // The limits are strict in this pass but inclusive for the new stroke's own ends
            // above; a comparison changed on one side only could make the two frames differ.
            for (bool origin : {true, false}) {
                BezierCurve& other = image.curves[q];
                const QPointF e = other.getVertex(origin ? -1 : other.getVertexSize() - 1);
                QPointF to;
                bool insert = false;
                if (0.2 * T > dist(e, a))
                    to = a;
                else if (0.2 * T > dist(e, b))
                    to = b;
                else if (3 * z > dist(e, a) + dist(e, b)) {
                    // Only takes findDistance's output. The split below goes by position, so the
                    // new vertex lies on the very point given to the old end.
                    qreal t;
                    if (!(BezierCurve::findDistance(stroke, p, e, to, t) < T))
                        continue;
                    insert = true;
                } else
                    continue;
                origin ? other.setOrigin(to) : other.setLastVertex(to);
                if (insert)
                    stroke.addPoint(p, to);
            }
            for (int m = 0; m < image.curves.at(q).getVertexSize(); ++m) {
                found.clear();
                if (!BezierCurve::findIntersection(stroke, p, image.curves.at(q), m, found))
                    continue;
                // One crossing is handled per pair of segments. Where a split was made, the
                // remaining parts come up later as m + 1 and p + 1.
                const QPointF x = found.first().point;
                // Within a tenth of T of a vertex, 0.3 at T 3, that vertex moves to the crossing
                // instead of getting a close neighbour. The stroke and the old curve decide
                // separately, so one may be split while the other only has a vertex moved.
                if (dist(x, stroke.getVertex(p - 1)) <= 0.1 * T)
                    stroke.setVertex(p - 1, x);
                else if (dist(x, stroke.getVertex(p)) <= 0.1 * T)
                    stroke.setVertex(p, x);
                else
                    stroke.addPoint(p, found.first().t1);
                if (dist(x, image.curves.at(q).getVertex(m - 1)) <= 0.1 * T)
                    image.curves[q].setVertex(m - 1, x);
                else if (dist(x, image.curves.at(q).getVertex(m)) <= 0.1 * T)
                    image.curves[q].setVertex(m, x);
                else
                    image.addPoint(q, m, found.first().t2);
            }
        }
    // Appended last, so the passes over image.curves never pair the stroke with itself.
    image.curves.append(stroke);
}

bool sameFrame(const VectorImage& a, const VectorImage& b)
{
    // The sizes are compared first because the loops use indexes of a on b. Widths, colours,
    // pressures and area paths are not compared, and QPointF's own comparison lets tiny rounding
    // differences pass.
    if (a.curves.size() != b.curves.size() || a.areas.size() != b.areas.size())
        return false;
    for (int c = 0; c < a.curves.size(); ++c) {
        const BezierCurve& x = a.curves.at(c);
        const BezierCurve& y = b.curves.at(c);
        if (x.getVertexSize() != y.getVertexSize() || x.getVertex(-1) != y.getVertex(-1))
            return false;
        for (int i = 0; i < x.getVertexSize(); ++i)
            if (x.getVertex(i) != y.getVertex(i) || x.getC1(i) != y.getC1(i)
                || x.getC2(i) != y.getC2(i))
                return false;
    }
    for (int i = 0; i < a.areas.size(); ++i)
        if (a.areas.at(i).vertex != b.areas.at(i).vertex)
            return false;
    return true;
}

} // namespace

class TestAutoJoin : public QObject
{
    Q_OBJECT

private slots:
    // The tolerance is max(width, 3) / scale; a stroke ending closer than
    // that to its origin is closed exactly.
    void closing_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("closed");
        // The rows come in pairs on either side of T: just below it the stroke closes, at T itself
        // it stays open, as the limit is strict. At scale 2 the floor of 3 wins over width 1 and T
        // is 1.5.
        QTest::newRow("T 3, gap 2.9") << 1.0 << 1.0 << 2.9 << true;
        QTest::newRow("T 3, gap 3") << 1.0 << 1.0 << 3.0 << false;
        QTest::newRow("T 10, gap 9.9") << 1.0 << 10.0 << 9.9 << true;
        QTest::newRow("T 10, gap 10") << 1.0 << 10.0 << 10.0 << false;
        QTest::newRow("T 1.5, gap 1.4") << 2.0 << 1.0 << 1.4 << true;
        QTest::newRow("T 1.5, gap 1.5") << 2.0 << 1.0 << 1.5 << false;
    }

    void closing()
    {
        QFETCH(double, scale);
        QFETCH(double, width);
        QFETCH(double, gap);
        QFETCH(bool, closed);
        VectorImage image(nullptr);
        BezierCurve stroke = straightCurve(
            {QPointF(0, 0), QPointF(50, 0), QPointF(50, 50), QPointF(0, 50), QPointF(0, gap)});
        stroke.setWidth(width);
        image.addCurve(stroke, scale);
        QCOMPARE(image.curves.size(), 1);
        const BezierCurve& added = image.curves.at(0);
        QCOMPARE(added.getVertexSize(), 4);
        QCOMPARE(added.getVertex(3), closed ? QPointF(0, 0) : QPointF(0, gap));
    }

    void strokeWithoutSegmentIsIgnored()
    {
        VectorImage image(nullptr);
        image.curves.append(straightCurve({QPointF(0, 0), QPointF(10, 0)}));
        image.setModified(false);
        // A single point becomes the origin and gives no segment.
        BezierCurve dot({QPointF(1, 1)});
        QCOMPARE(dot.getVertexSize(), 0);
        image.addCurve(dot, 1.0);
        QCOMPARE(image.curves.size(), 1);
        QVERIFY(!image.isModified());
    }

    void endSnapsOntoPoint()
    {
        VectorImage image(nullptr);
        image.curves.append(straightCurve({QPointF(0, 0), QPointF(0, -20)}));
        // The start is 0.5 from the old origin, within 0.2 * T, which is at least 0.6 at scale 1.
        // It therefore takes that point over and neither curve gains a vertex.
        BezierCurve stroke = straightCurve({QPointF(0.3, 0.4), QPointF(20, 30)});
        image.addCurve(stroke, 1.0);
        QCOMPARE(image.curves.size(), 2);
        QCOMPARE(image.curves.at(1).getVertex(-1), QPointF(0, 0));
        QCOMPARE(image.curves.at(1).getVertexSize(), 1);
        QCOMPARE(image.curves.at(0).getVertexSize(), 1);
        QVERIFY(image.isModified());
    }

    // The new stroke starts near the middle of a segment: it starts on the
    // segment, the segment is split there, and the area along it follows.
    void endSnapsOntoSegment()
    {
        VectorImage image(nullptr);
        BezierCurve bottom = straightCurve({QPointF(0, 0), QPointF(24, 0)});
        // Controls at the thirds make x run evenly with the parameter, so the point nearest to
        // (12, 2) is at t 0.5, exactly (12, 0).
        bottom.setC1(0, QPointF(8, 0));
        bottom.setC2(0, QPointF(16, 0));
        image.curves.append(bottom);
        image.curves.append(straightCurve(
            {QPointF(24, 0), QPointF(24, -24), QPointF(0, -24), QPointF(0, 0)}));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {1, 0}, {1, 1}, {1, 2}}), 1));

        BezierCurve stroke = straightCurve({QPointF(12, 2), QPointF(12, 30)});
        image.addCurve(stroke, 1.0);

        QCOMPARE(image.curves.at(2).getVertex(-1), QPointF(12, 0));
        QCOMPARE(image.curves.at(0).getVertexSize(), 2);
        QCOMPARE(image.curves.at(0).getVertex(0), QPointF(12, 0));
        QCOMPARE(image.curves.at(0).getVertex(1), QPointF(24, 0));
        QCOMPARE(image.areas.at(0).vertex,
                 refs({{0, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}));
        VERIFY_AREA_REFS(image);
        QCOMPARE(stroke.getVertex(-1), QPointF(12, 0)); // changed in place too
    }

    void existingEndSnapsOntoNewStroke()
    {
        VectorImage image(nullptr);
        image.curves.append(straightCurve({QPointF(10, 0.5), QPointF(10, 20)}));
        BezierCurve stroke = straightCurve({QPointF(0, 0), QPointF(20, 0)});
        image.addCurve(stroke, 1.0);
        // The old end lies 0.5 off the stroke but about 10 from the stroke's own vertices, so it
        // snaps onto the segment and the stroke is split there.
        QCOMPARE(image.curves.at(0).getVertex(-1), QPointF(10, 0));
        const BezierCurve& added = image.curves.at(1);
        QCOMPARE(added.getVertexSize(), 2);
        QCOMPARE(added.getVertex(0), QPointF(10, 0));
        QCOMPARE(added.getVertex(1), QPointF(20, 0));
    }

    void crossingStrokesShareAPoint()
    {
        VectorImage image(nullptr);
        image.curves.append(straightCurve({QPointF(0, 10), QPointF(20, 10)}));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}}), 1));
        BezierCurve stroke = straightCurve({QPointF(10, 0), QPointF(10, 20)});
        image.addCurve(stroke, 1.0);
        const BezierCurve& old = image.curves.at(0);
        const BezierCurve& added = image.curves.at(1);
        QCOMPARE(old.getVertexSize(), 2);
        QCOMPARE(added.getVertexSize(), 2);
        QVERIFY(near(old.getVertex(0), QPointF(10, 10)));
        QVERIFY(near(added.getVertex(0), QPointF(10, 10)));
        QCOMPARE(old.getVertex(1), QPointF(20, 10));
        QCOMPARE(added.getVertex(1), QPointF(10, 20));
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {0, 1}}));
    }

    void selfCrossingGetsTwoPoints()
    {
        VectorImage image(nullptr);
        BezierCurve stroke = straightCurve(
            {QPointF(0, 0), QPointF(20, 0), QPointF(20, 20), QPointF(10, 20), QPointF(10, -10)});
        image.addCurve(stroke, 1.0);
        const BezierCurve& added = image.curves.at(0);
        QCOMPARE(added.getVertexSize(), 6);
        QVERIFY(near(added.getVertex(0), QPointF(10, 0)));
        QCOMPARE(added.getVertex(1), QPointF(20, 0));
        QCOMPARE(added.getVertex(3), QPointF(10, 20));
        QVERIFY(near(added.getVertex(4), QPointF(10, 0)));
        QCOMPARE(added.getVertex(5), QPointF(10, -10));
    }

    void addPointExtendsAreas()
    {
        VectorImage image(nullptr);
        image.curves.append(straightCurve({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}));
        image.curves.append(straightCurve({QPointF(10, 10), QPointF(0, 0)}));
        // The split puts a new vertex 0 into curve 0, so old 0 becomes 1 and old 1 becomes 2. An
        // area running along the segment gets the new reference between its two ends, in its own
        // direction; the third area only has {0, 1} renumbered to {0, 2}.
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}}), 1));        // forward
        image.addArea(BezierArea(refs({{0, 0}, {0, -1}, {1, 0}}), 1)); // backward
        image.addArea(BezierArea(refs({{0, 1}, {1, 0}, {0, -1}}), 1)); // skips the segment
        image.setModified(false);
        image.addPoint(0, 0, 0.5);
        QCOMPARE(image.curves.at(0).getVertexSize(), 3);
        QCOMPARE(image.curves.at(0).getVertex(0), QPointF(5, 0));
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {0, 1}}));
        QCOMPARE(image.areas.at(1).vertex, refs({{0, 1}, {0, 0}, {0, -1}, {1, 0}}));
        QCOMPARE(image.areas.at(2).vertex, refs({{0, 2}, {1, 0}, {0, -1}}));
        QVERIFY(!image.isModified());
        VERIFY_AREA_REFS(image);
    }

    void removeCurveAtRenumbers()
    {
        VectorImage image(nullptr);
        // The colour number marks each stroke, so colour 2 at index 1 proves that the middle one
        // went.
        for (int i = 0; i < 3; ++i)
            image.curves.append(straightCurve({QPointF(i, 0), QPointF(i, 10)}, i));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {2, 0}, {2, -1}}), 1));
        image.addArea(BezierArea(refs({{0, -1}, {1, 0}, {2, 0}}), 2));
        image.removeCurveAt(1);
        QCOMPARE(image.curves.size(), 2);
        QCOMPARE(image.curves.at(1).getColourNumber(), 2);
        // The area through the removed stroke has lost a side and goes too.
        QCOMPARE(image.areas.size(), 1);
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {1, 0}, {1, -1}}));
        VERIFY_AREA_REFS(image);
    }

    // Strokes drawn over a frame full of areas: every split renumbers the
    // areas' references, which must keep naming points.
    void randomStrokesKeepAreasValid()
    {
        QRandomGenerator random(11);
        VectorImage image(nullptr);
        for (int round = 0; round < 40; ++round) {
            BezierCurve stroke(randomWalk(random, 100, 2 + random.bounded(6), 30));
            stroke.setWidth(random.bounded(8.0));
            image.addCurve(stroke, 0.5 + random.bounded(2.0));
            const int c = image.curves.size() - 1;
            QList<VertexRef> loop;
            // The area runs through every point of the new stroke, origin included, so later
            // splits of that stroke have references to renumber.
            for (int v = -1; v < image.curves.at(c).getVertexSize(); ++v)
                loop << VertexRef(c, v);
            if (c > 0)
                loop << VertexRef(c - 1, image.curves.at(c - 1).getVertexSize() - 1);
            image.addArea(BezierArea(loop, 1));
            VERIFY_AREA_REFS(image);
        }
    }

    void sameAsJoiningEverySegment()
    {
        QRandomGenerator random(23);
        VectorImage fast(nullptr);
        VectorImage plain(nullptr);
        for (int round = 0; round < 60; ++round) {
            BezierCurve stroke(randomWalk(random, 300, 2 + random.bounded(10), 25));
            stroke.setWidth(random.bounded(12.0));
            // Copied before addCurve runs, because addCurve changes its argument in place.
            BezierCurve copy = stroke;
            const double scale = 0.25 + random.bounded(3.0);
            fast.addCurve(stroke, scale);
            plainAddCurve(plain, copy, scale);
            // The same area goes to both frames, so later splits are also compared through its
            // references.
            if (round % 5 == 0) {
                const int c = fast.curves.size() - 1;
                const BezierArea area(refs({{c, -1}, {c, 0}}), 1);
                fast.addArea(area);
                plain.addArea(area);
            }
            QVERIFY2(sameFrame(fast, plain), qPrintable(QString("round %1").arg(round)));
        }
    }
};

QTEST_MAIN(TestAutoJoin)
#include "tst_autojoin.moc"
