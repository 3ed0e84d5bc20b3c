#include <QtTest>

#include <QRandomGenerator>

#include <cmath>

#include "bezierarea.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "vectorareafill.h"
#include "vectorimage.h"
#include "vertexref.h"

namespace {

using Outcome = VectorAreaFill::Outcome;

const QRgb kEmpty = qRgba(0, 0, 0, 0);
const QRgb kMark = qRgb(200, 200, 200);
const int kTolerance = 10000;
const int kColour = 7;

// The strokes as the canvas draws them for the fill.
QImage strokeRaster(VectorImage& frame, QSize size, const QTransform& view)
{
    QImage raster(size, QImage::Format_ARGB32_Premultiplied);
    frame.outputImage(&raster, size, view, true, false, 1.0, true, 0);
    return raster;
}

bool exists(const VectorImage& frame, const VertexRef& ref)
{
    return ref.curveNumber >= 0 && ref.curveNumber < frame.curves.size() && ref.vertexNumber >= -1
           && ref.vertexNumber < frame.getCurveSize(ref.curveNumber);
}

// The fill step by step as plainly as it can be said: lists searched from
// end to end, every distance asked of the frame, the search rectangle of two
// mapped corners. The fast fill must give the same outcome, area and
// selection wherever that rectangle holds every point it needs (views that
// neither zoom in nor mirror nor rotate).
Outcome referenceFill(VectorImage* v, const QImage& r, const QTransform& view, QPoint c, int colour)
{
    const int width = r.width();
    const int height = r.height();
    if (!r.rect().contains(c))
        return VectorAreaFill::OutOfBound;
    QImage k(r.size(), QImage::Format_ARGB32);
    k.fill(0);
    auto distance = [&](int x, int y) { return BitmapImage::rgbDistance(r.pixel(x, y), kEmpty); };
    auto empty = [&](int x, int y) { return k.pixel(x, y) != kMark && distance(x, y) < kTolerance; };
    if (distance(c.x(), c.y()) > kTolerance)
        return VectorAreaFill::OnStroke;
    QList<QPoint> q{c};
    QList<QPoint> b;
    int minX = c.x(), maxX = c.x(), minY = c.y(), maxY = c.y();
    for (int j = 0; j < q.size(); ++j) {
        const int x = q[j].x(), y = q[j].y();
        if (!empty(x, y))
            continue;
        int t = -1;
        while (x + t > 0 && empty(x + t, y))
            --t;
        if (x + t <= 0)
            return VectorAreaFill::OutOfBound;
        if (distance(x + t, y) >= kTolerance)
            b << QPoint(x + t, y);
        int u = 1;
        while (x + u < width - 1 && empty(x + u, y))
            ++u;
        if (x + u >= width - 1)
            return VectorAreaFill::OutOfBound;
        if (distance(x + u, y) >= kTolerance)
            b << QPoint(x + u, y);
        maxX = qMax(maxX, x + u);
        minX = qMin(minX, x + t);
        for (int xx = x + t + 1; xx <= x + u - 1; ++xx) {
            k.setPixel(xx, y, kMark);
            if (y - 1 <= 0 || q.size() >= width * height)
                return VectorAreaFill::OutOfBound;
            if (k.pixel(xx, y - 1) != kMark) {
                if (distance(xx, y - 1) < kTolerance) {
                    q << QPoint(xx, y - 1);
                    minY = qMin(minY, y - 1);
                } else {
                    b << QPoint(xx, y - 1);
                }
            }
            if (y + 1 >= height || q.size() >= width * height)
                return VectorAreaFill::OutOfBound;
            if (k.pixel(xx, y + 1) != kMark) {
                if (distance(xx, y + 1) < kTolerance) {
                    q << QPoint(xx, y + 1);
                    maxY = qMax(maxY, y + 1);
                } else {
                    b << QPoint(xx, y + 1);
                }
            }
        }
    }

    const double s = qAbs(view.m11());
    const double vd = 8 / s;
    const double jd = 1.5 / s;
    const QTransform inverse = view.inverted();
    const QPointF a = inverse.map(QPointF(maxX + vd, maxY + vd));
    const QPointF g = inverse.map(QPointF(minX - vd, minY - vd));
    const QRectF rect(g.x() - 1, g.y() - 1, qAbs(g.x() - a.x()) + 2, qAbs(g.y() - a.y()) + 2);
    QList<VertexRef> candidates;
    for (const VertexRef& ref : v->getAllVertices()) {
        if (rect.contains(v->getVertex(ref)))
            candidates << ref;
    }
    QList<VertexRef> n;
    for (const QPoint& pixel : qAsConst(b))
        n << v->getAndRemoveVerticesCloseTo(inverse.map(QPointF(pixel)), vd, &candidates);

    for (int m = 0; m < n.size(); ++m) {
        for (const bool forward : {true, false}) {
            const VertexRef at = n[m];
            const VertexRef p = forward ? at.nextVertex() : at.prevVertex();
            if (!exists(*v, p) || n.contains(p))
                continue;
            if (n.contains(forward ? p.nextVertex() : p.prevVertex()))
                n << p;
            for (const VertexRef& w : v->getVerticesCloseTo(p, jd)) {
                if (w != p && (n.contains(w.nextVertex()) || n.contains(w.prevVertex())))
                    n << p << w;
            }
        }
    }
    v->setSelected(n, true);

    int root = -1;
    for (int i = 0; i < n.size() && root == -1; ++i) {
        if (v->getVerticesCloseTo(v->getVertex(n[i]), jd, &n).size() > 1)
            root = i;
    }
    if (root == -1)
        return VectorAreaFill::NoRootIndex;

    const QPointF clickPoint = inverse.map(QPointF(c));
    QList<VertexRef> w{n.takeAt(root)};
    QList<int> parent{-1};
    const VertexRef d = w[0];
    int i = 0;
    for (int steps = 1; i >= 0 && steps <= 1000; ++steps) {
        const VertexRef h = w[i];
        auto step = [&](VertexRef next) {
            w << next;
            parent << i;
            n.removeAt(n.indexOf(next));
            i = w.size() - 1;
        };
        if (n.contains(h.nextVertex())) {
            step(h.nextVertex());
            continue;
        }
        if (n.contains(h.prevVertex())) {
            step(h.prevVertex());
            continue;
        }
        const QList<VertexRef> close = v->getVerticesCloseTo(v->getVertex(h), jd, &n);
        if (!close.isEmpty()) {
            step(close.first());
            continue;
        }
        const double dist = v->getDistance(h, d);
        if ((h.curveNumber == d.curveNumber && qAbs(h.vertexNumber - d.vertexNumber) == 1) || dist < jd) {
            QList<VertexRef> loop;
            for (int x = i; x >= 0; x = parent[x])
                loop.prepend(w[x]);
            if (dist > 0)
                loop << d;
            BezierArea area(loop, colour);
            v->updateArea(area);
            if (area.path.contains(clickPoint)) {
                v->addArea(area);
                return VectorAreaFill::Filled;
            }
        }
        i = parent[i];
    }
    return VectorAreaFill::NoClosedPath;
}

QString describe(const VectorImage& frame)
{
    QStringList parts;
    for (const BezierArea& area : frame.areas) {
        QStringList refs;
        for (const VertexRef& ref : area.vertex)
            refs << QStringLiteral("%1.%2").arg(ref.curveNumber).arg(ref.vertexNumber);
        parts << QStringLiteral("area %1 [%2]").arg(area.colourNumber).arg(refs.join(QLatin1Char(' ')));
    }
    QStringList selected;
    for (const VertexRef& ref : frame.getAllVertices()) {
        if (frame.isSelected(ref))
            selected << QStringLiteral("%1.%2").arg(ref.curveNumber).arg(ref.vertexNumber);
    }
    parts << QStringLiteral("selected [%1]").arg(selected.join(QLatin1Char(' ')));
    return parts.join(QLatin1String("; "));
}

// A stroke through the points, drawn as is (not joined to the others).
void addStroke(VectorImage& frame, const QList<QPointF>& points)
{
    BezierCurve curve(points);
    curve.setWidth(2);
    frame.curves.append(curve);
}

// The four sides of the square (-s, -s)..(s, s), each its own stroke of
// three points, meeting at the corners.
VectorImage square(double s)
{
    VectorImage frame;
    addStroke(frame, {QPointF(-s, -s), QPointF(0, -s), QPointF(s, -s)});
    addStroke(frame, {QPointF(s, -s), QPointF(s, 0), QPointF(s, s)});
    addStroke(frame, {QPointF(s, s), QPointF(0, s), QPointF(-s, s)});
    addStroke(frame, {QPointF(-s, s), QPointF(-s, 0), QPointF(-s, -s)});
    return frame;
}

// Strokes wandering over the box, joined as drawing joins them.
VectorImage scribbles(quint32 seed, int count, const QRectF& box)
{
    QRandomGenerator random(seed);
    VectorImage frame;
    for (int i = 0; i < count; ++i) {
        QList<QPointF> points;
        QPointF p(box.left() + random.bounded(box.width()), box.top() + random.bounded(box.height()));
        for (int k = 0; k < 4; ++k) {
            points << p;
            p = QPointF(box.left() + random.bounded(box.width()), box.top() + random.bounded(box.height()));
        }
        BezierCurve curve(points);
        curve.setWidth(1);
        frame.addCurve(curve, 1.0);
    }
    return frame;
}

QTransform centred(QSize size, qreal zoom = 1)
{
    return QTransform::fromScale(zoom, zoom) * QTransform::fromTranslate(size.width() / 2, size.height() / 2);
}

} // namespace

// The vector area fill's search on frames drawn into a raster, against the
// plain statement of it, and what it adds for the views the canvas has.
class TestVectorAreaFill : public QObject
{
    Q_OBJECT

private slots:
    // Outcome, area and selection equal to the plain fill's, on joined
    // scribbles clicked all over (every outcome occurs).
    void matchesReference_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("strokes");
        QTest::addColumn<qreal>("zoom");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 4 + int(seed) << qreal(1);
        QTest::newRow("zoomed out") << quint32(9) << 10 << qreal(0.8);
    }
    void matchesReference()
    {
        QFETCH(quint32, seed);
        QFETCH(int, strokes);
        QFETCH(qreal, zoom);
        const QSize size(160, 120);
        const QTransform view = centred(size, zoom);
        const VectorImage drawn = scribbles(seed, strokes, QRectF(-70, -50, 140, 100));
        QMap<int, int> outcomes;
        QRandomGenerator random(seed * 7);
        for (int click = 0; click < 40; ++click) {
            VectorImage fast = drawn;
            VectorImage plain = drawn;
            const QImage raster = strokeRaster(fast, size, view);
            // Mostly within the strokes' box, where the gaps are closed.
            const QPoint at(20 + random.bounded(size.width() - 40), 15 + random.bounded(size.height() - 30));
            const Outcome expected = referenceFill(&plain, raster, view, at, kColour);
            const Outcome outcome = VectorAreaFill::fill(&fast, raster, view, zoom, at, kEmpty, kMark,
                                                         kTolerance, kColour);
            QCOMPARE(int(outcome), int(expected));
            QCOMPARE(describe(fast), describe(plain));
            ++outcomes[outcome];
        }
        // The search is exercised, not only the flood.
        QVERIFY(outcomes.value(VectorAreaFill::Filled) > 0);
    }

    // A loop of one stroke whose ends meet becomes an area through all its
    // points, closed on the root, holding the click.
    void closedStroke()
    {
        VectorImage frame;
        QList<QPointF> points;
        for (int k = 0; k <= 12; ++k)
            points << QPointF(40 * std::cos(k * M_PI / 6), 40 * std::sin(k * M_PI / 6));
        addStroke(frame, points);
        const QSize size(200, 160);
        const QImage raster = strokeRaster(frame, size, centred(size));
        QCOMPARE(int(VectorAreaFill::fill(&frame, raster, centred(size), 1, QPoint(100, 80), kEmpty, kMark,
                                          kTolerance, kColour)),
                 int(VectorAreaFill::Filled));
        QCOMPARE(frame.areas.size(), 1);
        const BezierArea& area = frame.areas.first();
        QCOMPARE(area.colourNumber, kColour);
        QVERIFY(area.path.contains(QPointF(0, 0)));
        QVERIFY(!area.path.contains(QPointF(45, 0)));
        QSet<int> vertices;
        for (const VertexRef& ref : area.vertex) {
            QCOMPARE(ref.curveNumber, 0);
            vertices << ref.vertexNumber;
        }
        QCOMPARE(vertices.size(), 13);
    }

    // The square of four strokes fills alike in every view the canvas has:
    // zoomed in, mirrored (where two mapped corners bound nothing) and turned
    // a quarter (where the view's m11 is 0).
    void views_data()
    {
        QTest::addColumn<QTransform>("user");
        QTest::newRow("plain") << QTransform();
        QTest::newRow("zoom 3") << QTransform::fromScale(3, 3);
        QTest::newRow("zoom 0.5") << QTransform::fromScale(0.5, 0.5);
        QTest::newRow("mirrored") << QTransform(-1, 0, 0, 1, 0, 0);
        QTest::newRow("mirrored vertically") << QTransform(1, 0, 0, -1, 0, 0);
        QTest::newRow("quarter turn") << QTransform().rotate(90);
        QTest::newRow("turned 30 and zoomed") << QTransform().rotate(30).scale(1.5, 1.5);
    }
    void views()
    {
        QFETCH(QTransform, user);
        const QSize size(400, 300);
        const QTransform view = user * centred(size);
        const qreal scale = std::sqrt(qAbs(view.determinant()));
        VectorImage frame = square(30);
        const QImage raster = strokeRaster(frame, size, view);
        const QPoint click = view.map(QPointF(5, 8)).toPoint();
        QCOMPARE(int(VectorAreaFill::fill(&frame, raster, view, scale, click, kEmpty, kMark, kTolerance, kColour)),
                 int(VectorAreaFill::Filled));
        QCOMPARE(frame.areas.size(), 1);
        const QPainterPath& outline = frame.areas.first().path;
        QVERIFY(outline.contains(QPointF(5, 8)));
        QVERIFY(outline.contains(QPointF(-28, 28)));
        QVERIFY(!outline.contains(QPointF(32, 0)));
        // Every side took part: the loop runs through all four strokes.
        QSet<int> sides;
        for (const VertexRef& ref : frame.areas.first().vertex)
            sides << ref.curveNumber;
        QCOMPARE(sides.size(), 4);
    }

    // The outcomes that add nothing, and where they come from.
    void failures_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("outcome");
        QTest::newRow("gap in the outline") << 6 << QPoint(200, 150) << int(kMark) << int(VectorAreaFill::OutOfBound);
        QTest::newRow("outside the outline") << 0 << QPoint(20, 20) << int(kMark) << int(VectorAreaFill::OutOfBound);
        QTest::newRow("left of the widget") << 0 << QPoint(-5, 150) << int(kMark) << int(VectorAreaFill::OutOfBound);
        QTest::newRow("below the widget") << 0 << QPoint(200, 300) << int(kMark) << int(VectorAreaFill::OutOfBound);
        QTest::newRow("edge column") << 0 << QPoint(0, 150) << int(kMark) << int(VectorAreaFill::OutOfBound);
        QTest::newRow("on the stroke") << 0 << QPoint(200, 120) << int(kMark) << int(VectorAreaFill::OnStroke);
        // Ends closer than the vertex distance but apart by more than the
        // join distance: the raster is closed, the points do not meet.
        QTest::newRow("ends do not meet") << -1 << QPoint(200, 150) << int(kMark) << int(VectorAreaFill::NoRootIndex);
        QTest::newRow("mark is the unmarked value") << 0 << QPoint(200, 150) << 0 << int(VectorAreaFill::NoRootIndex);
    }
    void failures()
    {
        QFETCH(int, gap);
        QFETCH(QPoint, click);
        QFETCH(int, mark);
        QFETCH(int, outcome);
        const QSize size(400, 300);
        VectorImage frame;
        if (gap < 0) {
            // Two strokes crossing near their ends: the corners are closed in
            // the raster but no end lies near another's point.
            addStroke(frame, {QPointF(-30, -30), QPointF(30, -30), QPointF(30, 30), QPointF(-30, 30)});
            addStroke(frame, {QPointF(-25, 32), QPointF(-25, -34)});
        } else {
            frame = square(30);
            if (gap > 0)
                frame.curves[0] = BezierCurve(QList<QPointF>{QPointF(-30, -30), QPointF(0, -30), QPointF(30 - gap, -30)});
        }
        const VectorImage before = frame;
        const QImage raster = strokeRaster(frame, size, centred(size));
        QCOMPARE(int(VectorAreaFill::fill(&frame, raster, centred(size), 1, click, kEmpty, QRgb(mark), kTolerance,
                                          kColour)),
                 outcome);
        QCOMPARE(frame.areas.size(), 0);
        QCOMPARE(frame.curves.size(), before.curves.size());
    }

    // A chain that closes around another region is dropped and the search
    // goes on: the click in the right half of a divided square fills that half.
    void dividedSquare()
    {
        VectorImage frame = square(30);
        addStroke(frame, {QPointF(0, -30), QPointF(0, 0), QPointF(0, 30)});
        const QSize size(400, 300);
        const QImage raster = strokeRaster(frame, size, centred(size));
        for (const int x : {215, 185}) {
            VectorImage filled = frame;
            QCOMPARE(int(VectorAreaFill::fill(&filled, raster, centred(size), 1, QPoint(x, 150), kEmpty, kMark,
                                              kTolerance, kColour)),
                     int(VectorAreaFill::Filled));
            const QPainterPath& outline = filled.areas.first().path;
            const qreal side = x > 200 ? 1 : -1;
            QVERIFY(outline.contains(QPointF(15 * side, 0)));
            QVERIFY(!outline.contains(QPointF(-15 * side, 0)));
        }
    }
};

QTEST_MAIN(TestVectorAreaFill)
#include "tst_vectorareafill.moc"
