/*
 * Tests a stroke made of cubic segments: its points, controls, pressures and flags, splitting and
 * removing vertices, moving selected points, the XML form and the painting. Vertex -1 is the
 * origin and segment i runs from vertex i - 1 to vertex i, while pressures count from 0 at the
 * origin, so vertex i has pressure i + 1. The editing tests start from threeVertexCurve or
 * straightSegment and compare all the lists that have to stay in step. The painting tests draw
 * onto a transparent image and probe single pixels or count painted ones.
 */
#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "beziercurve.h"
#include "object.h"

class TestBezierCurve : public QObject
{
    Q_OBJECT

private slots:
    void defaultAndCopy();
    void polylineConstructor();
    void accessorsAndSetters();
    void setterBounds();
    void badNumbersAreHarmless();
    void addPointByParameter();
    void addPointByPosition();
    void addPointFlagsAndPressure_data();
    void addPointFlagsAndPressure();
    void addPointBadSegment();
    void removeVertex_data();
    void removeVertex();
    void transformSelected();
    void transformedLeavesCurve();
    void writeCurve();
    void readCurve();
    void readWidthZeroIsInvisible();
    void roundTrip();
    void readMalformed();

    void paintCases_data();
    void paintCases();
    void paintSelectionHighlight();
    void paintPartlySelectedMoved();
    void paintThinLineInTurnedViews_data();
    void paintThinLineInTurnedViews();

private:
    static BezierCurve threeVertexCurve();
    static BezierCurve straightSegment();
};

// Origin (0,0) and one straight segment to (3,0) with c1 (1,0), c2 (2,0).
BezierCurve TestBezierCurve::straightSegment()
{
    BezierCurve curve(QList<QPointF>() << QPointF(0, 0) << QPointF(3, 0));
    curve.setC1(0, QPointF(1, 0));
    curve.setC2(0, QPointF(2, 0));
    return curve;
}

// The controls lie at (1, 1) and (2, 2) from the start of each segment and each pressure is
// different, so a value that ends up in the wrong place can be recognised.
BezierCurve TestBezierCurve::threeVertexCurve()
{
    BezierCurve curve;
    curve.setOrigin(QPointF(0, 0));
    curve.appendCubic(QPointF(1, 1), QPointF(2, 2), QPointF(10, 0), 0.1);
    curve.appendCubic(QPointF(11, 1), QPointF(12, 2), QPointF(20, 0), 0.2);
    curve.appendCubic(QPointF(21, 1), QPointF(22, 2), QPointF(30, 0), 0.3);
    return curve;
}

// QVERIFY2 returns from this helper only. The test is marked as failed, but the calling function
// goes on with its next line.
static void comparePoint(const QPointF& actual, const QPointF& expected)
{
    QVERIFY2(qAbs(actual.x() - expected.x()) < 1e-9 && qAbs(actual.y() - expected.y()) < 1e-9,
             qPrintable(QString("(%1, %2) != (%3, %4)")
                            .arg(actual.x()).arg(actual.y()).arg(expected.x()).arg(expected.y())));
}

void TestBezierCurve::defaultAndCopy()
{
    BezierCurve curve;
    QCOMPARE(curve.getVertexSize(), 0);
    QCOMPARE(curve.getVertex(-1), QPointF(0, 0));
    QVERIFY(!curve.isPartlySelected());
    QVERIFY(!curve.isSelected());

    BezierCurve a = threeVertexCurve();
    a.setWidth(3);
    a.setColourNumber(5);
    a.setSelected(1, true);
    BezierCurve b(a);
    // The copy is changed after copying; the original must keep its vertex and width, while the
    // flag and the colour were taken over.
    b.setVertex(1, QPointF(99, 99));
    b.setWidth(7);
    QCOMPARE(a.getVertex(1), QPointF(20, 0));
    QCOMPARE(a.getWidth(), 3.0);
    QCOMPARE(b.getColourNumber(), 5);
    QVERIFY(b.isSelected(1));
}

void TestBezierCurve::polylineConstructor()
{
    const BezierCurve curve(QList<QPointF>() << QPointF(0, 0) << QPointF(10, 0) << QPointF(20, 0)
                                             << QPointF(30, 0));
    QCOMPARE(curve.getVertexSize(), 3);
    // The controls stay on the straight line but are not evenly spaced: in the first segment c1 at
    // 8 lies beyond c2 at 6. The figures pin the smoothing, so any change to it shows here.
    comparePoint(curve.getC1(0), QPointF(8, 0));
    comparePoint(curve.getC2(0), QPointF(6, 0));
    comparePoint(curve.getC1(1), QPointF(14, 0));
    comparePoint(curve.getC2(1), QPointF(16, 0));
    comparePoint(curve.getC1(2), QPointF(24, 0));
    comparePoint(curve.getC2(2), QPointF(27, 0));
    // Four pressures for three segments, as the origin has one of its own.
    for (int k = 0; k <= 3; k++)
        QCOMPARE(curve.getPressure(k), 0.5);
    for (int k = -1; k < 3; k++)
        QVERIFY(!curve.isSelected(k));
    QCOMPARE(curve.getFeather(), 0.0);
}

void TestBezierCurve::accessorsAndSetters()
{
    BezierCurve curve = threeVertexCurve();
    QCOMPARE(curve.getPressure(0), 0.5); // appended onto a bare origin
    QCOMPARE(curve.getPressure(1), 0.1);
    QCOMPARE(curve.getPressure(3), 0.3);
    curve.setVertex(-1, QPointF(-5, 0));
    QCOMPARE(curve.getVertex(-1), QPointF(-5, 0));
    curve.setLastVertex(QPointF(31, 1));
    QCOMPARE(curve.getVertex(2), QPointF(31, 1));

    // One flagged point makes the curve partly selected; isSelected() without a number asks for
    // all of them, the origin included.
    curve.setSelected(-1, true);
    QVERIFY(curve.isSelected(-1));
    QVERIFY(curve.isPartlySelected());
    QVERIFY(!curve.isSelected());
    curve.setSelected(true);
    QVERIFY(curve.isSelected());
    curve.setSelected(false);
    QVERIFY(!curve.isPartlySelected());

    curve.setColourNumber(3);
    curve.decreaseColourNumber();
    QCOMPARE(curve.getColourNumber(), 2);
    curve.setFeather(1.5);
    curve.setInvisibility(true);
    curve.setVariableWidth(true);
    QCOMPARE(curve.getFeather(), 1.5);
    QVERIFY(curve.isInvisible());
    QVERIFY(curve.getVariableWidth());
    // A painter path counts one element for the move to the origin and three for each cubic, here
    // 10.
    QCOMPARE(curve.getSimplePath().elementCount(), 1 + 3 * 3);
}

void TestBezierCurve::setterBounds()
{
    BezierCurve curve(QList<QPointF>() << QPointF(0, 0) << QPointF(10, 0) << QPointF(20, 5));
    const BezierCurve before = curve;
    // The text must match exactly and be announced before the call. QTest also fails the test if
    // the message does not come, so this proves that the refusal is reported.
    QTest::ignoreMessage(QtDebugMsg, "BezierCurve::setC1! index out of bounds: 5");
    curve.setC1(5, QPointF(1, 1));
    QTest::ignoreMessage(QtDebugMsg, "BezierCurve::setC2! index out of bounds: -1");
    curve.setC2(-1, QPointF(1, 1));
    QTest::ignoreMessage(QtDebugMsg, "BezierCurve::setVertex! index out of bounds: 2");
    // Two segments give the vertices -1 to 1, so 2 is the first number past the end.
    curve.setVertex(2, QPointF(1, 1));
    QTest::ignoreMessage(QtDebugMsg, "BezierCurve::setVertex! index out of bounds: -2");
    curve.setVertex(-2, QPointF(1, 1));
    // After four refused calls the path must equal the copy taken at the start.
    QCOMPARE(curve.getSimplePath(), before.getSimplePath());

    BezierCurve bare(QList<QPointF>() << QPointF(4, 4));
    QTest::ignoreMessage(QtDebugMsg, "BezierCurve::setLastVertex! curve has less than 2 vertices");
    // A curve with only an origin has no last vertex; the call must not move the origin instead.
    bare.setLastVertex(QPointF(1, 1));
    QCOMPARE(bare.getVertex(-1), QPointF(4, 4));
    QCOMPARE(bare.getVertexSize(), 0);
}

void TestBezierCurve::badNumbersAreHarmless()
{
    // Numbers may come from a damaged file through an area: answer a
    // default rather than read outside the lists.
    BezierCurve curve = threeVertexCurve();
    // The curve has vertices -1 to 2, segments 0 to 2 and pressures 0 to 3. The numbers tried here
    // lie just outside these ranges.
    QCOMPARE(curve.getVertex(3), QPointF());
    QCOMPARE(curve.getVertex(-2), QPointF());
    QCOMPARE(curve.getC1(-1), QPointF());
    QCOMPARE(curve.getC2(3), QPointF());
    QCOMPARE(curve.getPressure(4), 0.5);
    QCOMPARE(curve.getPressure(-1), 0.5);
    QVERIFY(!curve.isSelected(3));
    QVERIFY(!curve.isSelected(-2));
    // Setting a flag that does not exist is ignored and must not mark some other point.
    curve.setSelected(3, true);
    curve.setSelected(-2, true);
    QVERIFY(!curve.isPartlySelected());
    QCOMPARE(curve.getPointOnCubic(3, 0.5), QPointF());

    QPointF nearest(1, 1);
    qreal t = 0.5;
    // A huge distance makes callers that ask whether it is below a tolerance pass over the bad
    // segment without a check of their own.
    QVERIFY(BezierCurve::findDistance(curve, 3, QPointF(0, 0), nearest, t) > 1e100);
    QVERIFY(BezierCurve::findDistance(curve, -1, QPointF(0, 0), nearest, t) > 1e100);
    QList<Intersection> result;
    QVERIFY(!BezierCurve::findIntersection(curve, 3, curve, 0, result));
    QVERIFY(!BezierCurve::findIntersection(curve, 0, curve, -1, result));
    QVERIFY(result.isEmpty());

    BezierCurve bare;
    bare.removeVertex(-1); // nothing to promote
    QCOMPARE(bare.getVertexSize(), 0);
    QCOMPARE(bare.getVertex(-1), QPointF(0, 0));
}

void TestBezierCurve::addPointByParameter()
{
    BezierCurve curve = straightSegment();
    curve.addPoint(0, 0.5);
    QCOMPARE(curve.getVertexSize(), 2);
    // Halving the control polygon 0, 1, 2, 3 gives 0.5, 1.5, 2.5, then 1 and 2, then 1.5. The
    // first half takes 0.5, 1 and 1.5, the second 2, 2.5 and 3.
    comparePoint(curve.getVertex(0), QPointF(1.5, 0));
    comparePoint(curve.getC1(0), QPointF(0.5, 0));
    comparePoint(curve.getC2(0), QPointF(1, 0));
    comparePoint(curve.getC1(1), QPointF(2, 0));
    comparePoint(curve.getC2(1), QPointF(2.5, 0));
    comparePoint(curve.getVertex(1), QPointF(3, 0));

    // A curved segment: both halves trace the original.
    BezierCurve bent;
    bent.setOrigin(QPointF(0, 0));
    bent.appendCubic(QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.5);
    const BezierCurve original = bent;
    bent.addPoint(0, 0.25);
    // Parameter u on the first part is 0.25 * u on the original, so 0.5 matches 0.125. On the
    // second part it is 0.25 + 0.75 * u, so 2/3 matches 0.75.
    comparePoint(bent.getVertex(0), original.getPointOnCubic(0, 0.25));
    comparePoint(bent.getPointOnCubic(0, 0.5), original.getPointOnCubic(0, 0.125));
    comparePoint(bent.getPointOnCubic(1, 2.0 / 3), original.getPointOnCubic(0, 0.75));
}

void TestBezierCurve::addPointByPosition()
{
    BezierCurve curve = straightSegment();
    curve.addPoint(0, QPointF(1.5, 1));
    QCOMPARE(curve.getVertexSize(), 2);
    // The given point need not lie on the curve, so the shape changes. The outer controls move
    // halfway towards the ends, to 0.5 and 2.5. The two beside the new vertex lie level with it,
    // 0.6 to either side, so the line passes through without a corner.
    comparePoint(curve.getC1(0), QPointF(0.5, 0));
    comparePoint(curve.getC2(0), QPointF(0.9, 1));
    comparePoint(curve.getVertex(0), QPointF(1.5, 1));
    comparePoint(curve.getC1(1), QPointF(2.1, 1));
    comparePoint(curve.getC2(1), QPointF(2.5, 0));
    comparePoint(curve.getVertex(1), QPointF(3, 0));
}

void TestBezierCurve::addPointFlagsAndPressure_data()
{
    QTest::addColumn<bool>("byParameter");
    QTest::addColumn<bool>("startSelected");
    QTest::addColumn<bool>("endSelected");
    // The new vertex is selected only when both ends of the split segment are; otherwise a later
    // move would drag a point the user had not chosen.
    QTest::newRow("t, start only") << true << true << false;
    QTest::newRow("t, both") << true << true << true;
    QTest::newRow("t, end only") << true << false << true;
    QTest::newRow("p, start only") << false << true << false;
    QTest::newRow("p, both") << false << true << true;
}

void TestBezierCurve::addPointFlagsAndPressure()
{
    QFETCH(bool, byParameter);
    QFETCH(bool, startSelected);
    QFETCH(bool, endSelected);
    // Split the middle segment (1) of the three-vertex curve: its start is
    // vertex 0 with pressure 0.1.
    BezierCurve curve = threeVertexCurve();
    curve.setSelected(0, startSelected);
    curve.setSelected(1, endSelected);
    if (byParameter)
        curve.addPoint(1, 0.5);
    else
        curve.addPoint(1, QPointF(15, 3));
    QCOMPARE(curve.getVertexSize(), 4);
    // Pressure 2 belongs to the new vertex 1, which takes over the 0.1 of the segment's start. The
    // 0.2 and 0.3 of the old vertices 1 and 2 move up by one place.
    QCOMPARE(curve.getPressure(2), 0.1);
    QCOMPARE(curve.getPressure(3), 0.2);
    QCOMPARE(curve.getPressure(4), 0.3);
    // The flags move up in the same way: the old vertex 1 is now 2, and the old vertex 2, never
    // selected, is now 3.
    QCOMPARE(curve.isSelected(0), startSelected);
    QCOMPARE(curve.isSelected(1), startSelected && endSelected);
    QCOMPARE(curve.isSelected(2), endSelected);
    QVERIFY(!curve.isSelected(3));
}

void TestBezierCurve::addPointBadSegment()
{
    BezierCurve curve = threeVertexCurve();
    const QPainterPath before = curve.getSimplePath();
    QTest::ignoreMessage(QtDebugMsg, "Error BezierCurve::addPoint(int, qreal)");
    curve.addPoint(3, 0.5);
    QTest::ignoreMessage(QtDebugMsg, "Error BezierCurve::addPoint(int, QPointF)");
    // -1 is a valid vertex but not a segment, so this overload has to refuse it.
    curve.addPoint(-1, QPointF(1, 1));
    QCOMPARE(curve.getSimplePath(), before);
    QCOMPARE(curve.getVertexSize(), 3);
}

void TestBezierCurve::removeVertex_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QList<QPointF>>("points");   // origin, then vertices
    QTest::addColumn<QList<QPointF>>("controls"); // c1, c2 per segment
    QTest::addColumn<QList<qreal>>("pressures");

    typedef QList<QPointF> P;
    typedef QList<qreal> R;
    // Vertex 0 becomes the origin and brings its pressure 0.1 along. The first segment disappears
    // with both its controls and the old origin's 0.5.
    QTest::newRow("origin") << -1 << (P() << QPointF(10, 0) << QPointF(20, 0) << QPointF(30, 0))
                            << (P() << QPointF(11, 1) << QPointF(12, 2) << QPointF(21, 1) << QPointF(22, 2))
                            << (R() << 0.1 << 0.2 << 0.3);
    // Segments 1 and 2 merge into one that keeps the outer controls: c1 (11, 1) of the first and
    // c2 (22, 2) of the second. The inner two, (12, 2) and (21, 1), go with the vertex and its
    // pressure 0.2.
    QTest::newRow("middle") << 1 << (P() << QPointF(0, 0) << QPointF(10, 0) << QPointF(30, 0))
                            << (P() << QPointF(1, 1) << QPointF(2, 2) << QPointF(11, 1) << QPointF(22, 2))
                            << (R() << 0.5 << 0.1 << 0.3);
    QTest::newRow("first vertex") << 0 << (P() << QPointF(0, 0) << QPointF(20, 0) << QPointF(30, 0))
                                  << (P() << QPointF(1, 1) << QPointF(12, 2) << QPointF(21, 1) << QPointF(22, 2))
                                  << (R() << 0.5 << 0.2 << 0.3);
    // Nothing follows the end to merge with, so the last segment goes with both its controls and
    // its pressure.
    QTest::newRow("end") << 2 << (P() << QPointF(0, 0) << QPointF(10, 0) << QPointF(20, 0))
                         << (P() << QPointF(1, 1) << QPointF(2, 2) << QPointF(11, 1) << QPointF(12, 2))
                         << (R() << 0.5 << 0.1 << 0.2);
    const P all = P() << QPointF(0, 0) << QPointF(10, 0) << QPointF(20, 0) << QPointF(30, 0);
    const P allControls = P() << QPointF(1, 1) << QPointF(2, 2) << QPointF(11, 1) << QPointF(12, 2)
                              << QPointF(21, 1) << QPointF(22, 2);
    // Numbers outside -1 to 2 must leave points, controls and pressures as they are.
    QTest::newRow("beyond end") << 3 << all << allControls << (R() << 0.5 << 0.1 << 0.2 << 0.3);
    QTest::newRow("before origin") << -2 << all << allControls << (R() << 0.5 << 0.1 << 0.2 << 0.3);
}

void TestBezierCurve::removeVertex()
{
    QFETCH(int, k);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPointF>, controls);
    QFETCH(QList<qreal>, pressures);
    BezierCurve curve = threeVertexCurve();
    curve.setSelected(k, true); // the flag goes with its point
    curve.removeVertex(k);
    const int n = points.size() - 1;
    QCOMPARE(curve.getVertexSize(), n);
    for (int v = -1; v < n; v++)
        QCOMPARE(curve.getVertex(v), points.at(v + 1));
    for (int i = 0; i < n; i++) {
        QCOMPARE(curve.getC1(i), controls.at(2 * i));
        QCOMPARE(curve.getC2(i), controls.at(2 * i + 1));
    }
    // Runs up to and including n, since there is one pressure more than there are segments.
    for (int e = 0; e <= n; e++)
        QCOMPARE(curve.getPressure(e), pressures.at(e));
    // The removed point took its flag along.
    QVERIFY(!curve.isPartlySelected());

    if (k == -1) {
        // The new origin keeps the flag it had as vertex 0.
        BezierCurve promoted = threeVertexCurve();
        promoted.setSelected(0, true);
        promoted.removeVertex(-1);
        QVERIFY(promoted.isSelected(-1));
        QVERIFY(!promoted.isSelected(0));
    }
}

void TestBezierCurve::transformSelected()
{
    BezierCurve curve = threeVertexCurve();
    curve.setSelected(1, true);
    const BezierCurve before = curve;
    curve.transform(QTransform::fromTranslate(100, 0));
    // A selected vertex takes the controls on both its sides along: its own c2 and the c1 of the
    // next segment. If either stayed behind, the curve would bend at the moved point.
    QCOMPARE(curve.getC2(1), before.getC2(1) + QPointF(100, 0));
    QCOMPARE(curve.getVertex(1), before.getVertex(1) + QPointF(100, 0));
    QCOMPARE(curve.getC1(2), before.getC1(2) + QPointF(100, 0));
    for (int i = 0; i < 3; i++) {
        if (i != 1) {
            QCOMPARE(curve.getVertex(i), before.getVertex(i));
            QCOMPARE(curve.getC2(i), before.getC2(i));
        }
        if (i != 2)
            QCOMPARE(curve.getC1(i), before.getC1(i));
    }
    QCOMPARE(curve.getVertex(-1), before.getVertex(-1));

    // The origin takes c1[0] along.
    BezierCurve start = threeVertexCurve();
    start.setSelected(-1, true);
    start.transform(QTransform::fromTranslate(0, 5));
    QCOMPARE(start.getVertex(-1), QPointF(0, 5));
    QCOMPARE(start.getC1(0), QPointF(1, 6));
    // The second control belongs to vertex 0, which is not selected, and stays.
    QCOMPARE(start.getC2(0), QPointF(2, 2));
}

void TestBezierCurve::transformedLeavesCurve()
{
    BezierCurve curve = threeVertexCurve();
    // All points are selected, so the whole curve is due to move and the bounding rectangle must
    // scale with it.
    curve.setSelected(true);
    const BezierCurve moved = curve.transformed(QTransform::fromScale(2, 2));
    QCOMPARE(curve.getVertex(2), QPointF(30, 0));
    QCOMPARE(moved.getVertex(2), QPointF(60, 0));
    QCOMPARE(moved.getC1(0), QPointF(2, 2));
    QCOMPARE(moved.getBoundingRect(), QTransform::fromScale(2, 2).mapRect(curve.getBoundingRect()));
}

void TestBezierCurve::writeCurve()
{
    BezierCurve curve = threeVertexCurve();
    curve.setWidth(2.5);
    curve.setColourNumber(7);
    curve.setVariableWidth(true);
    curve.setSelected(true);
    QDomDocument doc;
    QDomElement e = curve.createDomElement(doc);
    QCOMPARE(e.tagName(), QString("curve"));
    QCOMPARE(e.attribute("width"), QString("2.5"));
    QCOMPARE(e.attribute("variableWidth"), QString("1"));
    QCOMPARE(e.attribute("invisible"), QString("0"));
    QCOMPARE(e.attribute("colourNumber"), QString("7"));
    QCOMPARE(e.attribute("originX"), QString("0"));
    QCOMPARE(e.attribute("originPressure").toDouble(), 0.5);
    // A feather of 0 is left out of the element. The 7 attributes are width, variableWidth,
    // invisible, colourNumber, originX, originY and originPressure; the selection is not among
    // them.
    QVERIFY(!e.hasAttribute("feather"));
    QCOMPARE(e.attributes().count(), 7);
    const QDomNodeList segments = e.childNodes();
    QCOMPARE(segments.count(), 3);
    const QDomElement s1 = segments.at(1).toElement();
    QCOMPARE(s1.tagName(), QString("segment"));
    // Two coordinates each for c1, c2 and the vertex, and the pressure.
    QCOMPARE(s1.attributes().count(), 7);
    QCOMPARE(s1.attribute("c1x"), QString("11"));
    QCOMPARE(s1.attribute("c2y"), QString("2"));
    QCOMPARE(s1.attribute("vx"), QString("20"));
    QCOMPARE(s1.attribute("pressure").toDouble(), 0.2);

    curve.setFeather(2.5);
    e = curve.createDomElement(doc);
    QCOMPARE(e.attribute("feather"), QString("2.5"));
}

void TestBezierCurve::readCurve()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QString(
        "<curve width=\"3.25\" variableWidth=\"1\" feather=\"2.5\" invisible=\"0\" colourNumber=\"4\""
        " originX=\"0.1\" originY=\"-2\" originPressure=\"0.75\">"
        "<segment c1x=\"1\" c1y=\"2\" c2x=\"3\" c2y=\"4\" vx=\"5\" vy=\"6\" pressure=\"0.25\"/>"
        "<other vx=\"100\"/>"
        "<segment c1x=\"7\" c1y=\"8\" c2x=\"9\" c2y=\"10\" vx=\"11\" vy=\"12\" pressure=\"1\"/>"
        "</curve>")));
    BezierCurve curve;
    curve.loadDomElement(doc.documentElement());
    QCOMPARE(curve.getWidth(), 3.25);
    QCOMPARE(curve.getFeather(), 2.5);
    QVERIFY(curve.getVariableWidth());
    QVERIFY(!curve.isInvisible());
    QCOMPARE(curve.getColourNumber(), 4);
    // The widened single-precision value differs from 0.1 by about 1.5e-9. That is far more than
    // QCOMPARE allows for doubles, so reading at full precision would fail here.
    QCOMPARE(curve.getVertex(-1).x(), 0.10000000149011612); // single precision, widened
    QCOMPARE(curve.getVertex(-1).y(), -2.0);
    // The unknown element between the segments is skipped and does not end the reading.
    QCOMPARE(curve.getVertexSize(), 2);
    QCOMPARE(curve.getC1(0), QPointF(1, 2));
    QCOMPARE(curve.getC2(0), QPointF(3, 4));
    QCOMPARE(curve.getVertex(1), QPointF(11, 12));
    // Pressure 0 comes from the curve element; the segments fill the list from 1 on.
    QCOMPARE(curve.getPressure(0), 0.75);
    QCOMPARE(curve.getPressure(1), 0.25);
    QCOMPARE(curve.getPressure(2), 1.0);
    QVERIFY(!curve.isPartlySelected());
    QVERIFY(!curve.isSelected(1));
}

void TestBezierCurve::readWidthZeroIsInvisible()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QString("<curve width=\"0\" invisible=\"0\" variableWidth=\"true\"/>")));
    BezierCurve curve;
    curve.loadDomElement(doc.documentElement());
    // Width 0 overrules the stored invisible="0".
    QVERIFY(curve.isInvisible());
    QVERIFY(!curve.getVariableWidth()); // only the text "1" is true
    QCOMPARE(curve.getFeather(), 0.0);
    QCOMPARE(curve.getVertexSize(), 0);
}

// The point as a file keeps it: each coordinate to single precision. The
// volatile keeps GCC 12's vectoriser from dropping the pair of roundings.
static QPointF single(const QPointF& p)
{
    volatile float x = float(p.x());
    volatile float y = float(p.y());
    return QPointF(x, y);
}

void TestBezierCurve::roundTrip()
{
    BezierCurve curve(QList<QPointF>() << QPointF(0.1, 0.2) << QPointF(10.3, -4.7) << QPointF(20.9, 3.3)
                                       << QPointF(31, 0));
    curve.setWidth(1.0 / 3);
    curve.setFeather(0.123456789);
    curve.setColourNumber(12);
    curve.setInvisibility(true);
    // Selected before writing, to show that the flag is gone after reading.
    curve.setSelected(2, true);

    QDomDocument doc;
    doc.appendChild(curve.createDomElement(doc));
    QDomDocument reread;
    QVERIFY(reread.setContent(doc.toString()));
    BezierCurve back;
    back.loadDomElement(reread.documentElement());

    // One third kept to single precision would be off from about the eighth digit, which QCOMPARE
    // would notice.
    QCOMPARE(back.getWidth(), curve.getWidth());     // double precision
    QCOMPARE(back.getFeather(), curve.getFeather());
    QCOMPARE(back.getColourNumber(), 12);
    QVERIFY(back.isInvisible());
    QVERIFY(!back.getVariableWidth());
    QVERIFY(!back.isPartlySelected());
    QCOMPARE(back.getVertexSize(), 3);
    for (int k = -1; k < 3; k++)
        QCOMPARE(back.getVertex(k), single(curve.getVertex(k)));
    for (int i = 0; i < 3; i++) {
        QCOMPARE(back.getC1(i), single(curve.getC1(i)));
        QCOMPARE(back.getC2(i), single(curve.getC2(i)));
    }
    for (int e = 0; e <= 3; e++)
        QCOMPARE(back.getPressure(e), 0.5);
}

void TestBezierCurve::readMalformed()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QString(
        "<curve width=\"abc\" colourNumber=\"1e3\" originX=\"nan\" originY=\"inf\">"
        "<segment c1x=\"x\" vx=\"4\"/></curve>")));
    BezierCurve curve;
    curve.loadDomElement(doc.documentElement());
    QCOMPARE(curve.getWidth(), 0.0);
    // The unreadable width becomes 0, and width 0 means invisible, as in a well-formed file.
    QVERIFY(curve.isInvisible());
    // An integer is not read in exponent form, so 1e3 gives 0 and not 1000.
    QCOMPARE(curve.getColourNumber(), 0);
    // Qt's text conversion accepts nan and inf as numbers, so catching failed conversions alone
    // would let them through. They have to become 0 as well.
    QCOMPARE(curve.getVertex(-1), QPointF(0, 0));
    QCOMPARE(curve.getVertexSize(), 1);
    QCOMPARE(curve.getVertex(0), QPointF(4, 0));
    // A missing pressure in a segment reads as 0, not as the 0.5 that a fresh curve uses.
    QCOMPARE(curve.getPressure(1), 0.0);
}

// ---------------------------------------------------------------------------
// Painting, probed at single pixels.

namespace {

QImage canvas()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; without the fill, an alpha above 0 would not mean that
    // something was painted.
    image.fill(Qt::transparent);
    return image;
}

Object* redPalette()
{
    // Shared by the painting tests and filled on first use only, so repeated calls do not make the
    // palette grow. The caller gets a pointer to the static object and must not delete it.
    static Object object;
    if (object.palette.isEmpty())
        object.palette.append(ColourRef(QColor(255, 0, 0), "red"));
    return &object;
}

// Horizontal stroke across the canvas at y = 50, drawn at full pressure.
BezierCurve horizontal(qreal width)
{
    BezierCurve curve(QList<QPointF>() << QPointF(5, 50) << QPointF(35, 50) << QPointF(65, 50)
                                       << QPointF(95, 50),
                      QList<qreal>() << 1.0 << 1.0 << 1.0 << 1.0, 0.0);
    curve.setWidth(width);
    // Index 0 is the red entry of redPalette.
    curve.setColourNumber(0);
    return curve;
}

// Counts every pixel of the column with any alpha, so a stroke edge that falls inside a pixel can
// add one to the nominal width.
int paintedRun(const QImage& image, int x)
{
    int run = 0;
    for (int y = 0; y < image.height(); y++)
        run += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return run;
}

} // namespace

void TestBezierCurve::paintCases_data()
{
    QTest::addColumn<bool>("invisible");
    QTest::addColumn<bool>("variableWidth");
    QTest::addColumn<bool>("simplified");
    QTest::addColumn<bool>("thinLines");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<int>("minRun"); // painted pixels in a column across the stroke
    QTest::addColumn<int>("maxRun");

    // Width 10 at pressure 1: the variable-width outline is twice as wide.
    QTest::newRow("constant width") << false << false << false << false << 1.0 << 10 << 11;
    QTest::newRow("constant width, zoom 3") << false << false << false << false << 3.0 << 30 << 31;
    QTest::newRow("variable width") << false << true << false << false << 1.0 << 20 << 21;
    QTest::newRow("variable width, simplified") << false << true << true << false << 1.0 << 1 << 2;
    QTest::newRow("simplified, zoom 3") << false << false << true << false << 3.0 << 1 << 2;
    QTest::newRow("invisible") << true << false << false << false << 1.0 << 0 << 0;
    QTest::newRow("invisible, simplified") << true << false << true << false << 1.0 << 0 << 0;
    QTest::newRow("invisible, thin lines") << true << false << false << true << 1.0 << 1 << 2;
    QTest::newRow("invisible, thin lines, zoom 3") << true << false << false << true << 3.0 << 1 << 2;
    QTest::newRow("invisible, thin, simplified, zoom 3") << true << false << true << true << 3.0 << 1 << 2;
}

void TestBezierCurve::paintCases()
{
    QFETCH(bool, invisible);
    QFETCH(bool, variableWidth);
    QFETCH(bool, simplified);
    QFETCH(bool, thinLines);
    QFETCH(qreal, zoom);
    QFETCH(int, minRun);
    QFETCH(int, maxRun);

    BezierCurve curve = horizontal(10);
    curve.setInvisibility(invisible);
    curve.setVariableWidth(variableWidth);

    QImage image = canvas();
    QPainter painter(&image);
    // Points map to 50 + zoom * (p - 50), so the stroke stays at y = 50 and the same columns can
    // be probed at every zoom.
    painter.translate(50, 50); // zoom about the centre, where the stroke lies
    painter.scale(zoom, zoom);
    painter.translate(-50, -50);
    curve.drawPath(painter, redPalette(), QTransform(), simplified, thinLines, 1.0);
    // Painting is ended before the image is read.
    painter.end();

    // The dotted thin line has gaps: look at the best of a few columns.
    int run = 0;
    for (int x = 40; x < 48; x++)
        run = qMax(run, paintedRun(image, x));
    QVERIFY2(run >= minRun && run <= maxRun, qPrintable(QString::number(run)));
    if (run > 0) {
        const QRgb centre = image.pixel(45, 50);
        // Column 45 may fall into a gap of the dotted line, where red is 0, so the colour is only
        // required without thin lines. Green is 0 in either case.
        QVERIFY(qRed(centre) > 0 || thinLines);
        QCOMPARE(qGreen(centre), 0);
    }
    // The gap count leaves out the simplified rows, as dots are expected only in the full drawing.
    if (invisible && thinLines && !simplified) {
        int gaps = 0;
        for (int x = 10; x < 90; x++)
            gaps += qAlpha(image.pixel(x, 50)) == 0 ? 1 : 0;
        QVERIFY(gaps > 10); // dotted
    }
}

void TestBezierCurve::paintSelectionHighlight()
{
    BezierCurve curve(QList<QPointF>() << QPointF(5, 50) << QPointF(20, 50) << QPointF(35, 50)
                                       << QPointF(45, 50));
    curve.setWidth(10);
    curve.setSelected(true);
    QImage image = canvas();
    QPainter painter(&image);
    // Together with the scaling this maps y to 2 * y - 50, so the stroke stays at device row 50
    // while its width 10 covers rows 40 to 60.
    painter.translate(0, -50);
    painter.scale(2, 2); // highlight stays 1.5 device pixels wide
    curve.drawPath(painter, redPalette(), QTransform(), false, false, 1.0);
    // drawPath leaves its last pen and brush on the painter, and the highlight is drawn last, so
    // its settings can be read here. 1.5 device pixels at scale 2 are 0.75 in the curve's units.
    QCOMPARE(painter.pen().color(), QColor(100, 100, 255));
    QCOMPARE(painter.pen().widthF(), 0.75);
    QCOMPARE(painter.brush().style(), Qt::NoBrush);
    painter.end();
    QCOMPARE(image.pixel(60, 50), qRgb(100, 100, 255));
    QCOMPARE(image.pixel(60, 43), qRgb(255, 0, 0)); // the 20 pixel wide stroke
    QCOMPARE(image.pixel(60, 57), qRgb(255, 0, 0));
    // Row 62 lies outside the 20 pixel stroke, so neither the stroke nor the highlight may reach
    // it.
    QCOMPARE(qAlpha(image.pixel(60, 62)), 0);

    // A turned view: the highlight keeps its 1.5 device pixels (the view's
    // horizontal factor alone would be 0 here).
    QPainter turned(&image);
    turned.rotate(90);
    turned.scale(2, 2);
    curve.drawPath(turned, redPalette(), QTransform(), false, false, 1.0);
    QCOMPARE(turned.pen().widthF(), 0.75);
    turned.end();

    // Not wholly selected: no highlight.
    curve.setSelected(0, false);
    QImage other = canvas();
    QPainter second(&other);
    curve.drawPath(second, redPalette(), QTransform(), false, false, 1.0);
    second.end();
    QCOMPARE(other.pixel(30, 50), qRgb(255, 0, 0));

    // Opacity applies unless simplified.
    QImage faint = canvas();
    QPainter third(&faint);
    horizontal(10).drawPath(third, redPalette(), QTransform(), false, false, 0.5);
    QCOMPARE(third.opacity(), 0.5);
    third.end();
    // Half of 255 is 127.5, so the rounding may fall either way.
    QVERIFY(qAbs(qAlpha(faint.pixel(60, 50)) - 128) <= 1);
}

void TestBezierCurve::paintPartlySelectedMoved()
{
    BezierCurve curve = horizontal(4);
    curve.setSelected(true);
    curve.setSelected(-1, false); // partly selected: the pending move shows
    const QPainterPath stored = curve.getSimplePath();
    QImage image = canvas();
    QPainter painter(&image);
    curve.drawPath(painter, redPalette(), QTransform::fromTranslate(0, 30), false, false, 1.0);
    painter.end();
    // At x = 80 the segment runs between the vertices at 65 and 95. Both are selected, so this
    // part lies wholly on y = 80 and nothing remains at y = 50.
    QCOMPARE(qRed(image.pixel(80, 80)), 255);
    QCOMPARE(qAlpha(image.pixel(80, 50)), 0);
    // The move is only drawn, not applied; the curve still has its old points afterwards.
    QCOMPARE(curve.getSimplePath(), stored);
}

void TestBezierCurve::paintThinLineInTurnedViews_data()
{
    QTest::addColumn<QTransform>("view");
    QTest::newRow("zoom 4") << QTransform::fromScale(4, 4);
    // The last operation acts on a point first. (15, 5) is scaled to (60, 20), turned to (-20, 60)
    // and shifted to (80, 60); without the shift the line would lie left of the image.
    QTest::newRow("rotated 90, zoom 4") << QTransform().translate(100, 0).rotate(90).scale(4, 4);
    QTest::newRow("mirrored, zoom 4") << QTransform().translate(100, 0).scale(-4, 4);
    QTest::newRow("rotated 30, zoom 4") << QTransform().translate(50, 0).rotate(30).scale(4, 4);
}

void TestBezierCurve::paintThinLineInTurnedViews()
{
    // One device pixel, whatever the view's rotation or mirroring.
    QFETCH(QTransform, view);
    BezierCurve curve(QList<QPointF>() << QPointF(0, 5) << QPointF(12, 5) << QPointF(25, 5));
    // At zoom 4 the full stroke would be 24 pixels wide, so it could not be taken for the thin
    // line.
    curve.setWidth(6);
    QImage image = canvas();
    QPainter painter(&image);
    painter.setTransform(view);
    curve.drawPath(painter, redPalette(), QTransform(), true, false, 1.0);
    painter.end();

    const QPointF probe = view.map(QPointF(15, 5));
    int painted = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++)
            if (qAlpha(image.pixel(x, y)) > 0 && QLineF(QPointF(x + 0.5, y + 0.5), probe).length() < 6)
                painted++;
    QVERIFY2(painted >= 6 && painted <= 30, qPrintable(QString::number(painted)));
}

QTEST_MAIN(TestBezierCurve)
#include "tst_beziercurve.moc"
