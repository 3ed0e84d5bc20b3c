/*
 * Checks the geometry of BezierCurve: thinning a sample list to vertices, smoothing handles,
 * building pressure-dependent outlines, hit tests, and crossings between two segments. Most tests
 * build small curves whose results can be worked out by hand, several of them from rows in a
 * table. Thinning and crossing are also held against plain reference routines, plainSimplify and
 * fullScan, on larger generated input from fixed seeds. Each test makes its own curves and shares
 * no state with the others, so they can run singly or in any order.
 */
#include <QtTest>

#include <QRandomGenerator>

#include "beziercurve.h"

// A table column and the QFETCH that reads it must name the same type, so both sides use these
// aliases.
typedef QList<QPointF> Points;
typedef QList<qreal> Reals;

// Qt Test finds the tests through the meta-object and runs the private slots. The helper
// straight() is a plain static member rather than a slot, so it is not run as a test.
class TestStrokeGeometry : public QObject
{
    Q_OBJECT

private slots:
    // A slot ending in _data is not a test itself. Qt Test calls it first to fill the table, then
    // runs the slot without the suffix once per row, so the two names must stay in step.
    void fitting_data();
    void fitting();
    void fittingKeepsLaterOfEqualDistances();
    void fittingPressures();
    void simplifyRange();
    void simplifyMatchesPlainReduction_data();
    void simplifyMatchesPlainReduction();
    void smoothRightAngle();
    void lengths();
    void outlineOwnPressure();
    void outlineZeroPressure();
    void outlineOffsets_data();
    void outlineOffsets();
    void outlineWithoutSegments();
    void pointOnCubic();
    void distance_data();
    void distance();
    void nearStroke_data();
    void nearStroke();
    void vertexInRect_data();
    void vertexInRect();
    void crossingWorkedExample();
    void crossingCases_data();
    void crossingCases();
    void crossingMatchesFullScan();

private:
    static BezierCurve straight(const QPointF& a, const QPointF& b);
};

// A segment whose parameter runs evenly along the chord.
BezierCurve TestStrokeGeometry::straight(const QPointF& a, const QPointF& b)
{
    BezierCurve curve;
    curve.setOrigin(a);
    // Handles at one and two thirds of the chord cancel the quadratic and cubic terms, leaving a +
    // t * (b - a). From (0,0) to (10,0), t = 0.3 gives 1.47 + 1.26 + 0.27 = 3, so expected
    // parameters can be read straight off the coordinates.
    curve.appendCubic(a + (b - a) / 3, a + 2 * (b - a) / 3, b, 0.5);
    return curve;
}

void TestStrokeGeometry::fitting_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<qreal>("tolerance");
    QTest::addColumn<Points>("kept");

    // The middle sample lies 3 from the chord between the ends. The three bump rows put the
    // tolerance below, at and above that distance.
    const Points bump = Points() << QPointF(0, 0) << QPointF(5, 3) << QPointF(10, 0);
    QTest::newRow("one sample") << (Points() << QPointF(4, 4)) << 1.0 << (Points() << QPointF(4, 4));
    QTest::newRow("two samples") << (Points() << QPointF(0, 0) << QPointF(3, 4)) << 1.0
                                 << (Points() << QPointF(0, 0) << QPointF(3, 4));
    QTest::newRow("straight, tol 1") << (Points() << QPointF(0, 0) << QPointF(5, 0) << QPointF(10, 0))
                                     << 1.0 << (Points() << QPointF(0, 0) << QPointF(10, 0));
    QTest::newRow("bump, tol 1") << bump << 1.0 << bump;
    // A distance equal to the tolerance still keeps the sample: 3 >= 3.
    QTest::newRow("bump, tol 3") << bump << 3.0 << bump;
    QTest::newRow("bump, tol 3.5") << bump << 3.5 << (Points() << QPointF(0, 0) << QPointF(10, 0));
    const Points loop = Points() << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10) << QPointF(0, 10)
                                 << QPointF(0, 0);
    // The ends coincide, so the chord has no length and every distance counts as 0. That is below
    // 0.01, so the samples in between go, and both ends stay although they are equal.
    QTest::newRow("closed loop") << loop << 0.01 << (Points() << QPointF(0, 0) << QPointF(0, 0));
    const Points line = Points() << QPointF(0, 0) << QPointF(1, 0) << QPointF(2, 0) << QPointF(3, 0);
    // With tolerance 0 even a sample exactly on the chord is kept, because 0 >= 0.
    QTest::newRow("tol 0 keeps all") << line << 0.0 << line;
    QTest::newRow("closed loop, tol 0") << loop << 0.0 << loop;
    // A zig-zag of amplitude 2: reduction picks the corners only.
    QTest::newRow("zig-zag") << (Points() << QPointF(0, 0) << QPointF(1, 1) << QPointF(2, 2) << QPointF(3, 1)
                                          << QPointF(4, 0) << QPointF(5, 1) << QPointF(6, 2))
                             << 0.5
                             << (Points() << QPointF(0, 0) << QPointF(2, 2) << QPointF(4, 0) << QPointF(6, 2));
}

void TestStrokeGeometry::fitting()
{
    QFETCH(Points, points);
    QFETCH(qreal, tolerance);
    QFETCH(Points, kept);
    Reals pressures;
    for (int k = 0; k < points.size(); k++)
        pressures.append(0.1 * k);
    const BezierCurve curve(points, pressures, tolerance);
    // The first kept sample becomes the origin and is not counted as a vertex, hence one less. For
    // a single sample the count is 0.
    QCOMPARE(curve.getVertexSize(), kept.size() - 1);
    // Index -1 addresses the origin, so the loop starts there and compares with kept shifted by
    // one.
    for (int k = -1; k < curve.getVertexSize(); k++)
        QCOMPARE(curve.getVertex(k), kept.at(k + 1));
    QCOMPARE(curve.getFeather(), 0.0);
    QVERIFY(!curve.isPartlySelected());
    // The inequality leaves out the closed loop, which also shrinks to one segment but starts and
    // ends at the same point.
    if (curve.getVertexSize() == 1 && kept.size() == 2 && kept.first() != kept.last()) {
        // One straight segment: createCurve leaves both handles on the end.
        QCOMPARE(curve.getC1(0), kept.last());
        QCOMPARE(curve.getC2(0), kept.last());
    }
}

void TestStrokeGeometry::fittingKeepsLaterOfEqualDistances()
{
    // (1,1) and (2,1) lie equally far from the chord; the later one is kept
    // first, after which (1,1) is too close to the new chord.
    const Points points = Points() << QPointF(0, 0) << QPointF(1, 1) << QPointF(2, 1) << QPointF(3, 0);
    // Both middle samples are 1 from the chord (0,0)-(3,0), which meets the tolerance. Once (2,1)
    // is kept, (1,1) is only 1 / sqrt(5), about 0.45, from the chord (0,0)-(2,1) and is dropped.
    // The empty pressure list is allowed.
    const BezierCurve curve(points, Reals(), 1.0);
    QCOMPARE(curve.getVertexSize(), 2);
    QCOMPARE(curve.getVertex(0), QPointF(2, 1));
}

void TestStrokeGeometry::fittingPressures()
{
    const Points points = Points() << QPointF(0, 0) << QPointF(5, 0) << QPointF(5, 5) << QPointF(10, 5);
    // Pressure list shorter than the samples: 0.5 for the rest.
    const BezierCurve curve(points, Reals() << 0.9 << 0.8 << 0.7, 0.1);
    QCOMPARE(curve.getVertexSize(), 3);
    // Pressure 0 belongs to the origin and pressure k + 1 to vertex k, so three vertices carry
    // four pressures.
    QCOMPARE(curve.getPressure(0), 0.9);
    QCOMPARE(curve.getPressure(1), 0.8);
    QCOMPARE(curve.getPressure(2), 0.7);
    QCOMPARE(curve.getPressure(3), 0.5);

    // Dropped samples take their pressures with them.
    const BezierCurve reduced(Points() << QPointF(0, 0) << QPointF(5, 0) << QPointF(10, 0) << QPointF(10, 9),
                              Reals() << 0.1 << 0.2 << 0.3 << 0.4, 1.0);
    // (10,0) is the farthest sample from the chord (0,0)-(10,9) and is kept. (5,0) then lies on
    // the chord (0,0)-(10,0) and goes, taking 0.2 with it, which leaves 0.1, 0.3 and 0.4.
    QCOMPARE(reduced.getVertexSize(), 2);
    QCOMPARE(reduced.getVertex(0), QPointF(10, 0));
    QCOMPARE(reduced.getPressure(1), 0.3);
    QCOMPARE(reduced.getPressure(2), 0.4);
}

void TestStrokeGeometry::simplifyRange()
{
    // Only the points strictly between first and last are marked.
    const Points points = Points() << QPointF(0, 9) << QPointF(0, 0) << QPointF(5, 5) << QPointF(10, 0)
                                   << QPointF(10, 9);
    QList<bool> keep;
    for (int k = 0; k < 5; k++)
        keep.append(false);
    // Index 2 is the only candidate, 5 away from the chord between indices 1 and 3. The bounds
    // themselves stay false, so a caller that wants the ends kept has to see to that itself.
    BezierCurve::simplify(1.0, points, 1, 3, keep);
    QCOMPARE(keep, QList<bool>() << false << false << true << false << false);

    // Out-of-range bounds are ignored rather than read.
    BezierCurve::simplify(1.0, points, 0, 7, keep);
    // Index 7 is past the five samples, and the marks of the earlier call must come through
    // unchanged.
    QCOMPARE(keep, QList<bool>() << false << false << true << false << false);
}

namespace {

// The reduction as a plain recursive scan, to hold the fast one against.
void plainSimplify(qreal tolerance, const Points& points, int first, int last, QList<bool>& keep)
{
    // Neighbouring indices have nothing between them, which ends the recursion.
    if (first + 1 >= last)
        return;
    const QPointF A = points.at(first);
    const QPointF c = A - points.at(last);
    const qreal L = c.x() * c.x() + c.y() * c.y();
    qreal maxDistance = 0;
    int index = first;
    for (int k = first + 1; k < last; k++) {
        qreal d = 0;
        if (L != 0) {
            // Taking the sample relative to A keeps the products small. Near 1e6, squares of raw
            // coordinates are about 1e12, where doubles are some 1e-4 apart, too coarse for a
            // tolerance of 0.001.
            const QPointF p = points.at(k) - A;
            const qreal dot = p.x() * c.x() + p.y() * c.y();
            // Squared distance from the chord's line by Pythagoras: the length of p squared minus
            // its part along c. For the chord (0,0)-(10,0) and sample (5,3), this is 34 - 2500 /
            // 100 = 9, so d is 3.
            const qreal square = p.x() * p.x() + p.y() * p.y() - dot * dot / L;
            // Rounding can push the square slightly below zero for samples on the line, and its
            // root would then be NaN, which fails every comparison below.
            d = square > 0 ? std::sqrt(square) : 0;
        }
        // Using >= lets the later of two equal distances win, which the fast version must copy
        // exactly. It also moves index off first even when all distances are 0, so both recursive
        // ranges are smaller than this one.
        if (d >= maxDistance) {
            maxDistance = d;
            index = k;
        }
    }
    if (maxDistance >= tolerance) {
        keep[index] = true;
        plainSimplify(tolerance, points, first, index, keep);
        plainSimplify(tolerance, points, index, last, keep);
    }
}

} // namespace

void TestStrokeGeometry::simplifyMatchesPlainReduction_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<qreal>("tolerance");

    // The fixed seed gives the same walk on every run, so a mismatch can be reproduced.
    QRandomGenerator random(2024);
    Points walk;
    QPointF at(0, 0);
    for (int k = 0; k < 3000; k++) {
        // Steps in x run from -0.8 to 1.2 and drift right by 0.2 on average, while y has no drift.
        // The walk therefore spreads out but still doubles back on itself.
        at += QPointF(random.bounded(2.0) - 0.8, random.bounded(2.0) - 1.0);
        walk.append(at);
    }
    QTest::newRow("random walk, 0.5") << walk << 0.5;
    QTest::newRow("random walk, 3") << walk << 3.0;

    // Integer zig-zags: many samples at exactly equal distances.
    Points teeth;
    // Heights repeat 0, 1, 2, 3, 4, 3, 2, 1 every eight samples. For k = 5 the second branch gives
    // 4 - 1 = 3.
    for (int k = 0; k < 2000; k++)
        teeth.append(QPointF(k, (k % 8 < 4) ? k % 4 : 4 - k % 4));
    QTest::newRow("equal teeth, 1") << teeth << 1.0;
    QTest::newRow("equal teeth, 0") << teeth << 0.0;

    // Closed: the ends coincide, so the first chord has no length.
    Points circle;
    for (int k = 0; k <= 1500; k++)
        circle.append(QPointF(100 * std::cos(k * 2 * M_PI / 1500), 100 * std::sin(k * 2 * M_PI / 1500)));
    // Sine and cosine of a full turn are not exactly 0 and 1 in floating point. Copying the first
    // point makes the chord length exactly zero, which is the case wanted here.
    circle.last() = circle.first();
    QTest::newRow("circle") << circle << 0.2;

    Points line;
    for (int k = 0; k < 500; k++)
        line.append(QPointF(3 * k, 2 * k));
    // With every distance 0 and tolerance 0, the split falls on the last candidate each time. The
    // plain recursion then peels off one sample per level, nearly 500 levels deep.
    QTest::newRow("straight") << line << 0.0;

    Points far;
    for (int k = 0; k < 1000; k++)
        far.append(QPointF(1e6 + k * 0.01, 1e6 + std::sin(k / 30.0) * 0.05));
    // Large coordinates with tiny steps bring out any loss of precision in the distance
    // computation.
    QTest::newRow("far from the origin") << far << 0.001;
}

void TestStrokeGeometry::simplifyMatchesPlainReduction()
{
    QFETCH(Points, points);
    QFETCH(qreal, tolerance);
    const int n = points.size();
    QList<bool> plain, fast;
    for (int k = 0; k < n; k++) {
        // Marks are written by index, so both lists need one entry per sample before the calls.
        plain.append(false);
        fast.append(false);
    }
    plainSimplify(tolerance, points, 0, n - 1, plain);
    BezierCurve::simplify(tolerance, points, 0, n - 1, fast);
    QCOMPARE(fast, plain);
    // Two lists without marks would also match, so an open input must keep at least two samples.
    // The closed circle is exempt: its distances are all 0, below 0.2, and nothing is marked.
    QVERIFY(plain.count(true) > 1 || points.first() == points.last());
}

void TestStrokeGeometry::smoothRightAngle()
{
    // The two handles around a vertex belong to different segments: C2 of the segment ending there
    // and C1 of the next. At this corner the incoming one is expected 0.4 of the ten-unit leg
    // back, at 10 - 4 = 6.
    BezierCurve curve(Points() << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10));
    QCOMPARE(curve.getC2(0), QPointF(6, 0));
    QCOMPARE(curve.getC1(0), QPointF(8, 0));
    // Two vertices: the last segment keeps its handles on its end point.
    QCOMPARE(curve.getC1(1), QPointF(10, 10));
    QCOMPARE(curve.getC2(1), QPointF(10, 10));

    // With a third vertex the carried handle (10, 4) shows up.
    BezierCurve longer(Points() << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10) << QPointF(10, 20));
    // The outgoing handle of the corner is 0.4 * 10 = 4 up the second leg. The curve above has no
    // further vertex and leaves both handles of its last segment on the end.
    QCOMPARE(longer.getC1(1), QPointF(10, 4));

    // Smoothing again after dragging a vertex recomputes the handles.
    longer.setVertex(1, QPointF(20, 0));
    longer.smoothCurve();
    // Vertex 0 now sits between (0,0) and (20,0): its outgoing handle lies
    // on the tangent, 0.4 * (20,0) * 10/20 past it.
    QCOMPARE(longer.getC1(1), QPointF(14, 0));
}

void TestStrokeGeometry::lengths()
{
    // A zero vector is expected to give 1, not 0. Other vectors give the sum of the absolute
    // coordinates, here 3 + 4.
    QCOMPARE(BezierCurve::mLength(QPointF(0, 0)), 1.0);
    QCOMPARE(BezierCurve::mLength(QPointF(3, -4)), 7.0);
    QCOMPARE(BezierCurve::eLength(QPointF(3, -4)), 5.0);
    // normalise() leaves very short vectors as they are. The cut-off lies somewhere between this
    // length, 1e-7, and the 2e-6 below, which is scaled to length 1.
    QPointF tiny(1e-7, 0);
    BezierCurve::normalise(tiny);
    QCOMPARE(tiny, QPointF(1e-7, 0));
    QPointF small(0, 2e-6);
    BezierCurve::normalise(small);
    QCOMPARE(small, QPointF(0, 1));
    // A zero vector must come back as zero instead of being divided by its length.
    QPointF zero(0, 0);
    BezierCurve::normalise(zero);
    QCOMPARE(zero, QPointF(0, 0));
}

void TestStrokeGeometry::outlineOwnPressure()
{
    // Each point's width follows its own pressure: at x = 30 the pen pressed
    // hard, at x = 60 lightly, and hard again at the end.
    BezierCurve curve(Points() << QPointF(0, 0) << QPointF(30, 0) << QPointF(60, 0) << QPointF(90, 0),
                      Reals() << 0.1 << 1.0 << 0.1 << 1.0, 0.0);
    // The samples are collinear, so any positive tolerance would drop the middle two together with
    // their pressures. Tolerance 0 keeps all four.
    QCOMPARE(curve.getVertexSize(), 3);
    // The half width is 10 at x = 30 and 1 at x = 60, so a probe at height 8 is inside the first
    // while one at height 3 is outside the second.
    const QPainterPath outline = curve.getStrokedPath(20); // offset = pressure * 10
    QVERIFY(outline.contains(QPointF(30, 8)));
    QVERIFY(outline.contains(QPointF(30, -8)));
    QVERIFY(!outline.contains(QPointF(60, 3)));
    QVERIFY(!outline.contains(QPointF(60, -3)));
    QVERIFY(outline.contains(QPointF(60, 0.5)));
    // The end cap uses the last pressure: it bulges 1.35 offsets past the end.
    QVERIFY(outline.contains(QPointF(100, 0)));
    // The cap ends at 90 + 1.35 * 10 = 103.5, between the two probes.
    QVERIFY(!outline.contains(QPointF(105, 0)));
    // With winding fill, parts of the outline that overlap in the same direction stay solid. Under
    // the odd-even rule they would turn into holes.
    QCOMPARE(outline.fillRule(), Qt::WindingFill);
}

void TestStrokeGeometry::outlineZeroPressure()
{
    // A curve with a single segment keeps a minimum thickness even at zero pressure.
    BezierCurve one(Points() << QPointF(0, 0) << QPointF(20, 0), Reals() << 0 << 0, 0.0);
    const QPainterPath thin = one.getStrokedPath(10);
    QVERIFY(thin.contains(QPointF(5, 1))); // 0.15 w = 1.5 on each side
    QVERIFY(!thin.contains(QPointF(5, 2)));

    // With two segments that minimum does not apply: the outline closes onto the line, and even
    // 0.1 to the side is outside.
    BezierCurve two(Points() << QPointF(0, 0) << QPointF(20, 0) << QPointF(40, 0), Reals() << 0 << 0 << 0, 0.0);
    const QPainterPath collapsed = two.getStrokedPath(10);
    QVERIFY(!collapsed.contains(QPointF(10, 0.1)));
    QVERIFY(!collapsed.contains(QPointF(10, -0.1)));
}

void TestStrokeGeometry::outlineOffsets_data()
{
    QTest::addColumn<bool>("usePressure");
    QTest::addColumn<qreal>("w");
    QTest::addColumn<qreal>("offset");
    // A negative w is only a marker telling the test to call the overload without arguments, which
    // works from setWidth().
    QTest::newRow("getStrokedPath(): width 4 at 0.5") << true << -1.0 << 2.0;
    // With an explicit w the offset is pressure * w / 2, here 0.5 * 6 / 2 = 1.5.
    QTest::newRow("w 6 at 0.5") << true << 6.0 << 1.5;
    // When pressure is ignored, w is itself the offset on each side and is not halved.
    QTest::newRow("w 3 ignoring pressure") << false << 3.0 << 3.0;
}

void TestStrokeGeometry::outlineOffsets()
{
    QFETCH(bool, usePressure);
    QFETCH(qreal, w);
    QFETCH(qreal, offset);
    BezierCurve curve(Points() << QPointF(0, 0) << QPointF(20, 0) << QPointF(40, 0) << QPointF(60, 0));
    curve.setWidth(4);
    const QPainterPath outline = w < 0 ? curve.getStrokedPath()
                                       : (usePressure ? curve.getStrokedPath(w) : curve.getStrokedPath(w, false));
    // Probing 0.05 inside and outside pins the edge to within that margin on both sides. The two
    // positions lie in different segments and away from the caps.
    for (qreal x : {10.0, 30.0}) {
        QVERIFY(outline.contains(QPointF(x, offset - 0.05)));
        QVERIFY(outline.contains(QPointF(x, -offset + 0.05)));
        QVERIFY(!outline.contains(QPointF(x, offset + 0.05)));
        QVERIFY(!outline.contains(QPointF(x, -offset - 0.05)));
    }
}

void TestStrokeGeometry::outlineWithoutSegments()
{
    // One sample gives an origin and no segment. The outline is then empty, and both hit tests
    // fail even exactly on the point.
    const BezierCurve bare(Points() << QPointF(3, 3));
    QVERIFY(bare.getStrokedPath().isEmpty());
    QVERIFY(!bare.intersects(QPointF(3, 3), 5));
    QVERIFY(!bare.intersects(QRectF(0, 0, 10, 10)));
}

void TestStrokeGeometry::pointOnCubic()
{
    BezierCurve curve;
    curve.setOrigin(QPointF(0, 0));
    curve.appendCubic(QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.5);
    QCOMPARE(curve.getPointOnCubic(0, 0), QPointF(0, 0));
    QCOMPARE(curve.getPointOnCubic(0, 1), QPointF(10, 0));
    // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so x = (0 + 0 + 30 + 10) / 8 = 5 and y =
    // (0 + 30 + 30 + 0) / 8 = 7.5.
    QCOMPARE(curve.getPointOnCubic(0, 0.5), QPointF(5, 7.5));
}

void TestStrokeGeometry::distance_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<qreal>("distance");
    QTest::addColumn<QPointF>("nearest");
    QTest::addColumn<qreal>("t");
    // Segment 1 of a curve: from (24, 0) to (48, 0), evenly parametrised.
    QTest::newRow("end vertex") << QPointF(48, 0) << 0.0 << QPointF(48, 0) << 1.0;
    QTest::newRow("start point") << QPointF(24, 0) << 0.0 << QPointF(24, 0) << 0.0;
    // The parameter counts within the segment, not along the whole curve: (30 - 24) / 24 = 0.25.
    QTest::newRow("above a sample") << QPointF(30, 5) << 5.0 << QPointF(30, 0) << 0.25;
    // Past the end the nearest point stays on the end vertex with t = 1, and the distance is 60 -
    // 48 = 12.
    QTest::newRow("beyond the end") << QPointF(60, 0) << 12.0 << QPointF(48, 0) << 1.0;
}

void TestStrokeGeometry::distance()
{
    QFETCH(QPointF, p);
    QFETCH(qreal, distance);
    QFETCH(QPointF, nearest);
    QFETCH(qreal, t);
    BezierCurve curve = straight(QPointF(0, 0), QPointF(24, 0));
    // Testing the second segment checks that its start is taken from the vertex before it and not
    // from the origin. Its handles are at the thirds again, so t stays even.
    curve.appendCubic(QPointF(32, 0), QPointF(40, 0), QPointF(48, 0), 0.5);
    QPointF found;
    // -1 is outside the range of t, so a call that left foundT unset would fail the check.
    qreal foundT = -1;
    QVERIFY(qAbs(BezierCurve::findDistance(curve, 1, p, found, foundT) - distance) < 1e-9);
    QVERIFY(qAbs(found.x() - nearest.x()) < 1e-9 && qAbs(found.y() - nearest.y()) < 1e-9);
    QVERIFY(qAbs(foundT - t) < 1e-12);
}

void TestStrokeGeometry::nearStroke_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<qreal>("distance");
    QTest::addColumn<bool>("near");
    QTest::newRow("on the stroke") << QPointF(20, 0) << 2.0 << true;
    QTest::newRow("within") << QPointF(20, 1.9) << 2.0 << true;
    QTest::newRow("beyond") << QPointF(20, 2.1) << 2.0 << false;
    QTest::newRow("far away") << QPointF(500, 500) << 2.0 << false;
    // The stroke ends at x = 60. A cap of 1.35 * 2 = 2.7 reaches 62.7, which separates this row
    // from the next.
    QTest::newRow("past the end, inside the cap") << QPointF(62, 0) << 2.0 << true;
    QTest::newRow("past the end, beyond the cap") << QPointF(64, 0) << 2.0 << false;
}

void TestStrokeGeometry::nearStroke()
{
    QFETCH(QPointF, p);
    QFETCH(qreal, distance);
    QFETCH(bool, near);
    // Pressure is ignored: the band is distance wide on each side.
    const BezierCurve curve(Points() << QPointF(0, 0) << QPointF(20, 0) << QPointF(40, 0) << QPointF(60, 0),
                            Reals() << 0.0 << 0.0 << 0.0 << 0.0, 0.0);
    QCOMPARE(curve.intersects(p, distance), near);
}

void TestStrokeGeometry::vertexInRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("hit");
    // The origin does not count as a vertex here, so a rectangle around it alone selects nothing.
    QTest::newRow("only the origin") << QRectF(-1, -1, 2, 2) << false;
    QTest::newRow("first vertex") << QRectF(9, -1, 2, 2) << true;
    // The stroke runs through this rectangle, but only vertices inside count, not the line between
    // them.
    QTest::newRow("between vertices") << QRectF(13, -1, 2, 2) << false;
    QTest::newRow("far away") << QRectF(100, 100, 5, 5) << false;
    QTest::newRow("everything") << QRectF(-50, -50, 200, 200) << true;
}

void TestStrokeGeometry::vertexInRect()
{
    // A perfectly horizontal stroke: its control points' rectangle has no
    // height, yet a rubber band around a vertex must select it.
    QFETCH(QRectF, rect);
    QFETCH(bool, hit);
    const BezierCurve curve(Points() << QPointF(0, 0) << QPointF(10, 0) << QPointF(20, 0));
    QCOMPARE(curve.intersects(rect), hit);
    const BezierCurve upright(Points() << QPointF(0, 0) << QPointF(0, 10) << QPointF(0, 20));
    // Swapping x with y and width with height mirrors the rectangle the same way as the stroke.
    // The band around (10,0) becomes one around (0,10), and each row also covers a stroke without
    // width.
    const QRectF mirrored(rect.y(), rect.x(), rect.height(), rect.width());
    QCOMPARE(upright.intersects(mirrored), hit);
}

void TestStrokeGeometry::crossingWorkedExample()
{
    const BezierCurve a = straight(QPointF(0, 0), QPointF(10, 0));
    const BezierCurve b = straight(QPointF(3, -4), QPointF(3, 6));
    QList<Intersection> result;
    // The lines meet at (3,0), which is 3 of 10 units along a and 4 of 10 along b, hence t1 = 0.3
    // and t2 = 0.4.
    QVERIFY(BezierCurve::findIntersection(a, 0, b, 0, result));
    QCOMPARE(result.size(), 1);
    QVERIFY(qAbs(result.at(0).point.x() - 3) < 1e-9 && qAbs(result.at(0).point.y()) < 1e-9);
    QVERIFY(qAbs(result.at(0).t1 - 0.3) < 1e-9);
    QVERIFY(qAbs(result.at(0).t2 - 0.4) < 1e-9);

    // Results are appended to what the list holds.
    QVERIFY(BezierCurve::findIntersection(a, 0, b, 0, result));
    QCOMPARE(result.size(), 2);
}

void TestStrokeGeometry::crossingCases_data()
{
    QTest::addColumn<QPointF>("a0");
    QTest::addColumn<QPointF>("a1");
    QTest::addColumn<QPointF>("b0");
    QTest::addColumn<QPointF>("b1");
    QTest::addColumn<int>("count");
    // A meeting point that is an end of the first segment is not reported. The rule is one-sided:
    // an end of the second segment lying inside the first does count, as the third row shows.
    QTest::newRow("touch at the first's end") << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 0)
                                              << QPointF(10, 7) << 0;
    QTest::newRow("touch at the first's start") << QPointF(0, 0) << QPointF(10, 0) << QPointF(0, 5)
                                                << QPointF(0, 0) << 0;
    QTest::newRow("second starts inside the first") << QPointF(0, 0) << QPointF(10, 0) << QPointF(3.3, 0)
                                                    << QPointF(3.3, 7) << 1;
    QTest::newRow("apart") << QPointF(0, 0) << QPointF(10, 10) << QPointF(20, 0) << QPointF(30, 10) << 0;
    QTest::newRow("parallel") << QPointF(0, 0) << QPointF(10, 0) << QPointF(0, 1) << QPointF(10, 1) << 0;
    QTest::newRow("diagonal cross") << QPointF(0, 0) << QPointF(10, 10) << QPointF(0, 10.5)
                                    << QPointF(10.5, 0) << 1;
}

void TestStrokeGeometry::crossingCases()
{
    QFETCH(QPointF, a0);
    QFETCH(QPointF, a1);
    QFETCH(QPointF, b0);
    QFETCH(QPointF, b1);
    QFETCH(int, count);
    QList<Intersection> result;
    const bool found = BezierCurve::findIntersection(straight(a0, a1), 0, straight(b0, b1), 0, result);
    QCOMPARE(result.size(), count);
    // The list starts empty, so the return value must be true exactly when something was appended.
    QCOMPARE(found, count > 0);
}

namespace {

// The crossing test without any shortcut beyond the chord test.
QList<Intersection> fullScan(const BezierCurve& c1, int i1, const BezierCurve& c2, int i2)
{
    QList<Intersection> result;
    // Segment i runs from vertex i - 1 to vertex i. For i = 0 that start is index -1, the origin.
    const QPointF A0 = c1.getVertex(i1 - 1), A1 = c1.getVertex(i1);
    const QPointF B0 = c2.getVertex(i2 - 1), B1 = c2.getVertex(i2);
    // QRectF::intersects() is false for a rectangle without width or height, as a level or upright
    // chord gives. The line test covers those, so a pair is passed over only when both tests fail.
    if (!QRectF(A0, A1).intersects(QRectF(B0, B1))
        && QLineF(B0, B1).intersects(QLineF(A0, A1), nullptr) != QLineF::BoundedIntersection)
        return result;
    // 24 spans need 25 points. The first is copied from the vertex, and the rest are sampled at
    // equal parameter steps.
    QPointF a[25], b[25];
    a[0] = A0;
    b[0] = B0;
    for (int k = 1; k <= 24; k++) {
        a[k] = c1.getPointOnCubic(i1, k / 24.0);
        b[k] = c2.getPointOnCubic(i2, k / 24.0);
    }
    // Each parameter counts back from the end of its span by the fraction of the span left over.
    // For x = 3 on a straight segment from 0 to 10, the span is k = 8 and ends at 3.333. The
    // leftover is 0.333 / 0.4167 = 0.8, so t = (8 - 0.8) / 24 = 0.3.
    for (int k = 1; k <= 24; k++)
        for (int m = 1; m <= 24; m++) {
            QPointF X;
            // intersects() fills X before the comparisons read it. QPointF compares with a small
            // tolerance, so a touch at an end of the first segment is left out despite rounding.
            if (QLineF(b[m - 1], b[m]).intersects(QLineF(a[k - 1], a[k]), &X) == QLineF::BoundedIntersection
                && X != A0 && X != A1)
                result.append(Intersection(X, (k - BezierCurve::eLength(X - a[k]) / BezierCurve::eLength(a[k] - a[k - 1])) / 24,
                                           (m - BezierCurve::eLength(X - b[m]) / BezierCurve::eLength(b[m] - b[m - 1])) / 24));
        }
    return result;
}

} // namespace

void TestStrokeGeometry::crossingMatchesFullScan()
{
    // Random wiggly strokes, crossing often: the skipped span pairs never
    // hide a crossing that the full scan finds.
    QRandomGenerator random(12345);
    // Capturing the generator by reference lets every call continue one sequence, so the strokes
    // differ from each other but repeat from run to run.
    auto stroke = [&random]() {
        Points points;
        for (int k = 0; k < 8; k++)
            points.append(QPointF(random.bounded(100.0), random.bounded(100.0)));
        return BezierCurve(points);
    };
    int crossings = 0;
    for (int round = 0; round < 20; round++) {
        const BezierCurve one = stroke();
        const BezierCurve two = stroke();
        for (int i = 0; i < one.getVertexSize(); i++)
            for (int j = 0; j < two.getVertexSize(); j++) {
                QList<Intersection> fast;
                BezierCurve::findIntersection(one, i, two, j, fast);
                const QList<Intersection> full = fullScan(one, i, two, j);
                // Sizes are compared first because a failed QCOMPARE leaves the function, which
                // keeps the index below within both lists. Comparing entry by entry also requires
                // both scans to report crossings in the same order.
                QCOMPARE(fast.size(), full.size());
                for (int r = 0; r < fast.size(); r++) {
                    QCOMPARE(fast.at(r).point, full.at(r).point);
                    QCOMPARE(fast.at(r).t1, full.at(r).t1);
                    QCOMPARE(fast.at(r).t2, full.at(r).t2);
                }
                crossings += full.size();
            }
    }
    // Rounds without crossings would pass trivially, so the test insists that enough were really
    // compared.
    QVERIFY(crossings > 50);
}

// The generated main creates no application object, which these value-type computations do not
// need. The moc file has to be included below because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_APPLESS_MAIN(TestStrokeGeometry)
#include "tst_strokegeometry.moc"
