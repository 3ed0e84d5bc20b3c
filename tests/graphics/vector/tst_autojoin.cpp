#include <QtTest>

#include "vectorimage.h"
#include "vectortestutil.h"

namespace {

bool near(const QPointF& a, const QPointF& b, double eps = 1e-6)
{
    return qAbs(a.x() - b.x()) <= eps && qAbs(a.y() - b.y()) <= eps;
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
            QList<QPointF> points;
            QPointF p(random.bounded(100.0), random.bounded(100.0));
            const int count = 2 + random.bounded(6);
            for (int k = 0; k < count; ++k) {
                points << p;
                p += QPointF(random.bounded(60.0) - 30, random.bounded(60.0) - 30);
            }
            BezierCurve stroke(points);
            stroke.setWidth(random.bounded(8.0));
            image.addCurve(stroke, 0.5 + random.bounded(2.0));
            const int c = image.curves.size() - 1;
            QList<VertexRef> loop;
            for (int v = -1; v < image.curves.at(c).getVertexSize(); ++v)
                loop << VertexRef(c, v);
            if (c > 0)
                loop << VertexRef(c - 1, image.curves.at(c - 1).getVertexSize() - 1);
            image.addArea(BezierArea(loop, 1));
            VERIFY_AREA_REFS(image);
        }
    }
};

QTEST_MAIN(TestAutoJoin)
#include "tst_autojoin.moc"
