/*
 * Keeps a stroke as a chain of cubic segments and carries it through fitting, editing, painting,
 * hit tests and XML. Segment i runs from vertex i - 1 to vertex i with control points c1[i] and
 * c2[i], vertex -1 being the origin; pressure and selected have one entry more, so that entry k +
 * 1 belongs to vertex k. Edits must change all these arrays together. Raw samples are thinned by
 * reducePoints, laid out by buildSegments and given their control points by smoothCurve. Distance
 * and crossing tests sample each cubic in 24 steps, while painting uses paths built from the
 * control points.
 */
#include "beziercurve.h"

#include <QDomDocument>
#include <QDomElement>
#include <QLineF>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "object.h"
#include "plaindebug.h"

namespace {

const qreal kDefaultPressure = 0.5;

// A quarter turn that keeps the length: (1, 0) becomes (0, 1).
QPointF perp(const QPointF& v)
{
    return QPointF(-v.y(), v.x());
}

// Works on its own copy. A vector no longer than 1e-6 comes back unscaled, so a zero vector stays
// zero instead of becoming NaN.
QPointF unit(QPointF v)
{
    BezierCurve::normalise(v);
    return v;
}

// A reader's number: a missing, malformed or non-finite value counts as 0.
qreal readFloat(const QDomElement& e, const QString& name)
{
    // Goes through single precision, so a coordinate keeps about seven significant digits;
    // readDouble keeps the full value.
    const float value = e.attribute(name).toFloat();
    return std::isfinite(value) ? qreal(value) : 0.0;
}

qreal readDouble(const QDomElement& e, const QString& name)
{
    const double value = e.attribute(name).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

// Distance of p from the line through A with direction c (L = |c|^2), as
// the reduction defines it; rounding can make the square slightly negative
// for a point on the chord, which counts as 0.
inline qreal chordDistance(const QPointF& point, const QPointF& A, const QPointF& c, qreal L)
{
    // Pythagoras: the squared length of p less the square of its part along c. With A = (0, 0), c
    // = (-10, 0) and the point (3, 4) this is 25 - 900 / 100 = 16, so the distance is 4. L must
    // not be 0. A NaN fails the comparison below and counts as 0.
    const QPointF p = point - A;
    const qreal dot = p.x() * c.x() + p.y() * c.y();
    const qreal square = p.x() * p.x() + p.y() * p.y() - dot * dot / L;
    return square > 0 ? std::sqrt(square) : 0;
}

// Finds, for a range of samples, the one farthest from the range's chord,
// the later one among equals: the pick the plain scan makes. Long strokes
// are searched through a tree of bounding boxes over runs of samples, so
// that runs that cannot reach the best distance found so far are skipped;
// the bound carries a margin far above rounding error, so the pick never
// differs from the plain scan's.
class FarthestSample
{
public:
    explicit FarthestSample(const std::vector<QPointF>& samples)
        : points(samples)
    {
        // The tree is stored as an array: node 1 is the root, node i has the children 2i and 2i +
        // 1, and the leaves start at leafCount, each covering 32 consecutive samples. A short
        // stroke gets no tree, and find() scans it directly.
        const int n = int(points.size());
        if (n <= kPlainScan)
            return;
        leafCount = 1;
        while (leafCount * kLeaf < n)
            leafCount *= 2;
        std::vector<Extent> extents(size_t(2 * leafCount));
        for (int leaf = 0; leaf < leafCount; leaf++) {
            Extent& e = extents[size_t(leafCount + leaf)];
            // Leaves beyond the last sample add nothing and stay empty. With 130 samples there are
            // 8 leaves: leaf 4 holds two samples, leaves 5 to 7 none.
            for (int k = leaf * kLeaf; k < std::min(n, (leaf + 1) * kLeaf); k++)
                e.add(points[size_t(k)]);
        }
        // From the highest inner node down to the root, so that both children are finished before
        // their parent.
        for (int node = leafCount - 1; node >= 1; node--)
            extents[size_t(node)] = Extent::unite(extents[size_t(2 * node)], extents[size_t(2 * node + 1)]);
        boxes.reserve(extents.size());
        for (const Extent& e : extents)
            boxes.push_back(Box(e));
    }

    // The farthest sample strictly between lo and hi and its distance;
    // (0, lo) when there is no sample between.
    void find(int lo, int hi, qreal& maxDistance, int& index) const
    {
        maxDistance = 0;
        index = lo;
        const QPointF A = points[size_t(lo)];
        const QPointF c = A - points[size_t(hi)];
        const qreal L = c.x() * c.x() + c.y() * c.y();
        if (L == 0) {
            // Coincident ends: every distance is 0, the last sample wins.
            if (lo + 1 < hi)
                index = hi - 1;
            return;
        }
        // A short range is scanned directly even when a tree exists. Here the samples come in
        // rising order, so >= is enough to let the later of two equals win.
        if (boxes.empty() || hi - lo <= kPlainScan) {
            for (int k = lo + 1; k < hi; k++) {
                const qreal d = chordDistance(points[size_t(k)], A, c, L);
                if (d >= maxDistance) {
                    maxDistance = d;
                    index = k;
                }
            }
            return;
        }
        // The search starts with distance 0 at index lo, and the root covers the samples from 0 up
        // to the full width of the tree, which may reach past the last one.
        Query q{lo, hi, A, c, L, std::sqrt(L), std::max(std::abs(A.x()), std::abs(A.y())), 0, lo};
        visit(q, 1, 0, leafCount * kLeaf, boundSquare(q, boxes[1]));
        maxDistance = q.maxDistance;
        index = q.index;
    }

private:
    static constexpr int kLeaf = 32;
    static constexpr int kPlainScan = 128;

    // Starts inside out, so that the first sample sets all four sides and uniting with an empty
    // extent changes nothing.
    struct Extent
    {
        qreal l = std::numeric_limits<qreal>::infinity();
        qreal t = std::numeric_limits<qreal>::infinity();
        qreal r = -std::numeric_limits<qreal>::infinity();
        qreal b = -std::numeric_limits<qreal>::infinity();
        bool nan = false;
        void add(const QPointF& p)
        {
            // std::min and std::max as called here pass over a NaN coordinate, so the sides alone
            // would not show it; the flag does.
            nan = nan || std::isnan(p.x()) || std::isnan(p.y());
            l = std::min(l, p.x());
            t = std::min(t, p.y());
            r = std::max(r, p.x());
            b = std::max(b, p.y());
        }
        static Extent unite(const Extent& a, const Extent& o)
        {
            Extent u;
            u.l = std::min(a.l, o.l);
            u.t = std::min(a.t, o.t);
            u.r = std::max(a.r, o.r);
            u.b = std::max(a.b, o.b);
            u.nan = a.nan || o.nan;
            return u;
        }
    };

    // A box as centre and half sizes. Empty boxes and boxes holding a NaN
    // are marked: the first are never searched, the second always.
    struct Box
    {
        // An extent of NaN samples alone is inside out as well, hence the test of both conditions
        // for empty. The centre of an empty box is meaningless, but boundSquare returns before
        // using it.
        explicit Box(const Extent& e)
            : centre((e.l + e.r) / 2, (e.t + e.b) / 2)
            , half((e.r - e.l) / 2, (e.b - e.t) / 2)
            , magnitude(std::max({std::abs(e.l), std::abs(e.r), std::abs(e.t), std::abs(e.b)}))
            , empty(e.l > e.r && !e.nan)
            , nan(e.nan)
        {
        }
        QPointF centre;
        QPointF half;
        // The largest absolute coordinate, which sets the scale of the rounding margin in
        // boundSquare.
        qreal magnitude;
        bool empty;
        bool nan;
    };

    // The upper fields stay fixed during a search. maxDistance and index carry the best sample
    // through the recursion, so what one half finds lets the other be skipped.
    struct Query
    {
        int lo, hi;
        QPointF A, c;
        qreal L, length, magnitudeA;
        qreal maxDistance;
        int index;
    };

    // The square of an upper bound of the distance chordDistance can give
    // any sample in the box: that of the corner farthest from the line (the
    // distance is convex), widened by a margin that dwarfs the rounding of
    // the formula. Infinite for a box with a NaN sample, -1 for an empty one.
    static qreal boundSquare(const Query& q, const Box& box)
    {
        // Below every square, so visit() skips an empty box even while the best distance is still
        // 0.
        if (box.empty)
            return -1;
        if (box.nan)
            return std::numeric_limits<qreal>::infinity();
        // The distance from the line is the cross product with c divided by its length; the half
        // sizes add the most that a corner can contribute. For a centre at (5, 3) from A, half
        // sizes (1, 2) and c = (10, 0), cross is 30 + 0 + 20 = 50 and the bound 5, the far edge of
        // the box.
        const QPointF p = box.centre - q.A;
        const qreal cross = std::abs(p.x() * q.c.y() - p.y() * q.c.x())
            + box.half.x() * std::abs(q.c.y()) + box.half.y() * std::abs(q.c.x());
        const qreal rx = std::abs(p.x()) + box.half.x();
        const qreal ry = std::abs(p.y()) + box.half.y();
        const qreal magnitude = std::max(box.magnitude, q.magnitudeA);
        const qreal far = cross / q.length + 1e-12 * (magnitude + 1);
        return (far * far + 1e-12 * (rx * rx + ry * ry + magnitude * magnitude + 1)) * (1 + 1e-12);
    }

    void visit(Query& q, int node, int start, int end, qreal limit) const
    {
        // A node covers the samples from start to end - 1; those that count lie from lo + 1 to hi
        // - 1.
        if (end <= q.lo + 1 || start >= q.hi)
            return;
        // Strictly less, because a box that can only equal the best may hold a later sample, and
        // that one would win the tie.
        if (limit < q.maxDistance * q.maxDistance)
            return; // nothing in here can reach the best, let alone beat it
        if (node >= leafCount) {
            const int from = std::max(start, q.lo + 1);
            const int to = std::min({end, q.hi, int(points.size())});
            for (int k = from; k < to; k++) {
                const qreal d = chordDistance(points[size_t(k)], q.A, q.c, q.L);
                // The halves are not visited in index order, so ties are settled by comparing
                // indices. This gives the same pick as the >= of the plain scan.
                if (d > q.maxDistance || (d == q.maxDistance && k > q.index)) {
                    q.maxDistance = d;
                    q.index = k;
                }
            }
            return;
        }
        const int middle = (start + end) / 2;
        const qreal left = boundSquare(q, boxes[size_t(2 * node)]);
        const qreal right = boundSquare(q, boxes[size_t(2 * node + 1)]);
        // The more promising half first, so that the other is more often skipped.
        if (right > left) {
            visit(q, 2 * node + 1, middle, end, right);
            visit(q, 2 * node, start, middle, left);
        } else {
            visit(q, 2 * node, start, middle, left);
            visit(q, 2 * node + 1, middle, end, right);
        }
    }

    // Held by reference: the samples must outlive this object and stay unchanged, since the boxes
    // are computed once from them.
    const std::vector<QPointF>& points;
    std::vector<Box> boxes;
    int leafCount = 0;
};

// Douglas-Peucker reduction: marks the samples to keep strictly between
// first and last. Each range's outcome depends only on its own ends, so the
// ranges are worked through from a stack instead of recursing once per kept
// sample.
void reducePoints(qreal tolerance, const std::vector<QPointF>& points, int first, int last,
                  std::vector<char>& keep)
{
    // keep must be as long as points. The two ends are not marked here; the caller decides about
    // them.
    if (first < 0 || last >= int(points.size()) || first + 1 >= last)
        return;
    const FarthestSample farthest(points);
    std::vector<std::pair<int, int>> ranges;
    ranges.emplace_back(first, last);
    while (!ranges.empty()) {
        const std::pair<int, int> range = ranges.back();
        ranges.pop_back();
        const int lo = range.first;
        const int hi = range.second;
        if (lo + 1 >= hi)
            continue;
        qreal maxDistance = 0;
        int index = lo;
        farthest.find(lo, hi, maxDistance, index);
        // With (0, 0), (5, 2), (10, 0) the middle sample lies 2 from the chord: a tolerance of 1
        // keeps it and splits the range there, a tolerance of 3 drops it. A tolerance of 0 keeps
        // every sample, even on a straight line.
        if (maxDistance >= tolerance && index != lo) {
            keep[size_t(index)] = 1;
            ranges.emplace_back(index, hi);
            ranges.emplace_back(lo, index);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

BezierCurve::BezierCurve() {}

// Every point becomes a vertex; nothing is thinned out.
BezierCurve::BezierCurve(const QList<QPointF>& points)
{
    QList<qreal> pressures;
    pressures.reserve(points.size());
    for (int k = 0; k < points.size(); k++)
        pressures.append(kDefaultPressure);
    createCurve(points, pressures);
}

BezierCurve::BezierCurve(const QList<QPointF>& points, const QList<qreal>& pressures,
                         qreal tolerance)
{
    // The reduction works on indices into this copy, so that each kept sample can be matched with
    // its pressure afterwards.
    const std::vector<QPointF> samples(points.cbegin(), points.cend());
    const int n = int(samples.size());
    std::vector<char> keep(size_t(n), 0);
    if (n > 0) {
        keep.front() = 1;
        keep.back() = 1;
        reducePoints(tolerance, samples, 0, n - 1, keep);
    }

    QVector<QPointF> keptPoints;
    QVector<qreal> keptPressures;
    for (int k = 0; k < n; k++) {
        if (!keep[size_t(k)])
            continue;
        keptPoints.append(samples[size_t(k)]);
        // Looked up by the sample's original index k, not by its place among the kept ones. A
        // pressure list shorter than the points is filled up with the default.
        keptPressures.append(k < pressures.size() ? pressures.at(k) : kDefaultPressure);
    }
    buildSegments(keptPoints, keptPressures);
}

// ---------------------------------------------------------------------------
// Accessors

QPointF BezierCurve::getVertex(int k) const
{
    // The origin answers to -1, so getVertex(i - 1) is the start of segment i for the first
    // segment too. Other indices out of range give (0, 0), which cannot be told from a real point.
    if (k == -1)
        return origin;
    if (k < 0 || k >= vertex.size())
        return QPointF();
    return vertex.at(k);
}

QPointF BezierCurve::getC1(int i) const
{
    return (i >= 0 && i < c1.size()) ? c1.at(i) : QPointF();
}

QPointF BezierCurve::getC2(int i) const
{
    return (i >= 0 && i < c2.size()) ? c2.at(i) : QPointF();
}

qreal BezierCurve::getPressure(int k) const
{
    // k is the position in the array, so 0 is the origin and k + 1 belongs to vertex k.
    // isSelected(k) differs: it takes the vertex number and shifts it itself.
    return (k >= 0 && k < pressure.size()) ? pressure.at(k) : kDefaultPressure;
}

bool BezierCurve::isSelected(int k) const
{
    return (k + 1 >= 0 && k + 1 < selected.size()) ? selected.at(k + 1) : false;
}

bool BezierCurve::isSelected() const
{
    // A curve without any point flag has nothing selected.
    if (selected.isEmpty())
        return false;
    return std::all_of(selected.cbegin(), selected.cend(), [](bool b) { return b; });
}

bool BezierCurve::isPartlySelected() const
{
    // Also true when the whole curve is selected, which drawPath relies on to move such curves.
    return std::any_of(selected.cbegin(), selected.cend(), [](bool b) { return b; });
}

// ---------------------------------------------------------------------------
// Setters

void BezierCurve::setOrigin(const QPointF& point)
{
    origin = point;
}

void BezierCurve::setC1(int i, const QPointF& point)
{
    if (i < 0 || i >= c1.size()) {
        plainDebug() << "BezierCurve::setC1! index out of bounds:" << i;
        return;
    }
    c1[i] = point;
}

void BezierCurve::setC2(int i, const QPointF& point)
{
    if (i < 0 || i >= c2.size()) {
        plainDebug() << "BezierCurve::setC2! index out of bounds:" << i;
        return;
    }
    c2[i] = point;
}

void BezierCurve::setVertex(int k, const QPointF& point)
{
    // Moves the point alone. The control points beside it stay where they are, so the adjoining
    // segments change shape.
    if (k == -1) {
        origin = point;
        return;
    }
    if (k < 0 || k >= vertex.size()) {
        plainDebug() << "BezierCurve::setVertex! index out of bounds:" << k;
        return;
    }
    vertex[k] = point;
}

void BezierCurve::setLastVertex(const QPointF& point)
{
    if (vertex.isEmpty()) {
        plainDebug() << "BezierCurve::setLastVertex! curve has less than 2 vertices";
        return;
    }
    vertex.last() = point;
}

void BezierCurve::setSelected(int k, bool yes)
{
    // -1 means the origin here as well. An index out of range is ignored without a message.
    if (k + 1 >= 0 && k + 1 < selected.size())
        selected[k + 1] = yes;
}

void BezierCurve::setSelected(bool yes)
{
    for (bool& flag : selected)
        flag = yes;
}

// ---------------------------------------------------------------------------
// Editing

void BezierCurve::appendCubic(const QPointF& c1Point, const QPointF& c2Point,
                              const QPointF& vertexPoint, qreal pressureValue)
{
    // A default-constructed curve has no origin entries yet; give it them so
    // that entry k + 1 stays vertex k's.
    if (pressure.isEmpty())
        pressure.append(kDefaultPressure);
    if (selected.isEmpty())
        selected.append(false);
    c1.append(c1Point);
    c2.append(c2Point);
    vertex.append(vertexPoint);
    pressure.append(pressureValue);
    selected.append(false);
}

// Splits segment i at a point that need not lie on it. The outer handles are halved, and the new
// inner ones lie on both sides of the point along the direction from a to b. For a = (0, 0), b =
// (10, 0) and the point (5, 3) they are (3, 3) and (7, 3).
void BezierCurve::addPoint(int i, const QPointF& point)
{
    if (i < 0 || i >= vertex.size()) {
        plainDebug() << "Error BezierCurve::addPoint(int, QPointF)";
        return;
    }
    const QPointF a = getVertex(i - 1);
    const QPointF b = vertex.at(i);
    const QPointF oldC1 = c1.at(i);
    const QPointF oldC2 = c2.at(i);
    const QPointF d = b - a;

    // Entry i is first turned into the second half; the inserts at i then push it to i + 1 and put
    // the first half before it. Both halves use the values saved above.
    c1[i] = point + 0.2 * d;
    c2[i] = b + 0.5 * (oldC2 - b);

    c1.insert(i, a + 0.5 * (oldC1 - a));
    c2.insert(i, point - 0.2 * d);
    vertex.insert(i, point);
    // Entry i + 1 is the new vertex's place. It takes the pressure of the point before it, and it
    // is selected only when both of its old neighbours are.
    pressure.insert(i + 1, getPressure(i));
    selected.insert(i + 1, isSelected(i - 1) && isSelected(i));
}

// Splits segment i at parameter t without changing its shape, by de Casteljau's repeated
// interpolation. On a line with the control values 0, 4, 8, 12 and t = 0.5, the Q values are 2, 6,
// 10, the R values 4, 8 and S is 6, giving the halves 0, 2, 4, 6 and 6, 8, 10, 12.
void BezierCurve::addPoint(int i, qreal t)
{
    if (i < 0 || i >= vertex.size()) {
        plainDebug() << "Error BezierCurve::addPoint(int, qreal)";
        return;
    }
    const QPointF a = getVertex(i - 1);
    const QPointF b = vertex.at(i);
    const QPointF C1 = c1.at(i);
    const QPointF C2 = c2.at(i);
    const qreal s = 1 - t;
    const QPointF Q0 = s * a + t * C1;
    const QPointF Q1 = s * C1 + t * C2;
    const QPointF Q2 = s * C2 + t * b;
    const QPointF R0 = s * Q0 + t * Q1;
    const QPointF R1 = s * Q1 + t * Q2;
    const QPointF S = s * R0 + t * R1;

    // The old segment becomes the second half, from S to b, before the inserts shift it to i + 1.
    c1[i] = R1;
    c2[i] = Q2;

    c1.insert(i, Q0);
    c2.insert(i, R0);
    vertex.insert(i, S);
    pressure.insert(i + 1, getPressure(i));
    selected.insert(i + 1, isSelected(i - 1) && isSelected(i));
}

void BezierCurve::removeVertex(int k)
{
    const int n = vertex.size();
    // A curve without segments has no vertex that could replace the origin, so it is left alone.
    if (k < -1 || k >= n || n == 0)
        return;
    // Vertex 0 becomes the new origin and the first segment disappears. Removing entry 0 of
    // pressure and selected moves vertex 0's own values into the origin's place.
    if (k == -1) {
        origin = vertex.at(0);
        c1.removeAt(0);
        c2.removeAt(0);
        vertex.removeAt(0);
        if (!pressure.isEmpty())
            pressure.removeAt(0);
        if (!selected.isEmpty())
            selected.removeAt(0);
        return;
    }
    // The last vertex takes its whole segment with it. Otherwise, removing k = 1 leaves a segment
    // from vertex 0 to the old vertex 2 with the old c1[1] and c2[2].
    if (k == n - 1) {
        c1.removeAt(k);
    } else {
        // Segments k and k + 1 merge, keeping their outer control points.
        c1.removeAt(k + 1);
    }
    c2.removeAt(k);
    vertex.removeAt(k);
    if (k + 1 < pressure.size())
        pressure.removeAt(k + 1);
    if (k + 1 < selected.size())
        selected.removeAt(k + 1);
}

// A control point follows the vertex it is attached to: c1[i] moves with vertex i - 1, c2[i] with
// vertex i. A segment with one selected end therefore bends, and one with both selected moves as a
// whole.
void BezierCurve::transform(const QTransform& m)
{
    if (isSelected(-1))
        origin = m.map(origin);
    for (int i = 0; i < vertex.size(); i++) {
        if (isSelected(i - 1))
            c1[i] = m.map(c1.at(i));
        if (isSelected(i)) {
            c2[i] = m.map(c2.at(i));
            vertex[i] = m.map(vertex.at(i));
        }
    }
}

BezierCurve BezierCurve::transformed(const QTransform& m) const
{
    BezierCurve result(*this);
    result.transform(m);
    return result;
}

// ---------------------------------------------------------------------------
// Paths and painting

QPainterPath BezierCurve::getSimplePath() const
{
    QPainterPath path;
    path.moveTo(origin);
    for (int i = 0; i < vertex.size(); i++)
        path.cubicTo(c1.at(i), c2.at(i), vertex.at(i));
    return path;
}

QRectF BezierCurve::getBoundingRect() const
{
    // Bounds the centre line; the width of the stroke is not included.
    return getSimplePath().boundingRect();
}

QPainterPath BezierCurve::getStrokedPath() const
{
    // Twice the width, because the offset to each side is pressure * w / 2: a width of 4 at the
    // default pressure 0.5 gives 0.5 * 8 / 2 = 2 on each side, so the outline is 4 wide.
    return getStrokedPath(2 * width, true);
}

QPainterPath BezierCurve::getStrokedPath(qreal w) const
{
    return getStrokedPath(w, true);
}

QPainterPath BezierCurve::getStrokedPath(qreal w, bool usePressure) const
{
    // The outline runs along one side from the origin to the last vertex, around a cap, and back
    // along the other side. Winding fill keeps the places solid where it overlaps itself; odd-even
    // filling would leave holes there.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int n = vertex.size();
    if (n < 1)
        return path;

    // Offset of point k (-1 = origin): each point its own pressure entry.
    auto offsetAt = [&](int k) {
        // Without pressure, w is the offset itself, so the outline is 2 * w wide. With it, w = 8
        // and pressure 0.5 give an offset of 2.
        qreal off = usePressure ? getPressure(k + 1) * w / 2 : w;
        if (n == 1 && off == 0)
            off = 0.15 * w;
        return off;
    };

    // Two sides of n cubics, the cap, the move and the close.
    path.reserve(6 * n + 6);

    // normal[k + 1] is the normal at point k.
    QVector<QPointF> normal(n + 1);
    QVector<qreal> offset(n + 1);
    // The direction at an end comes from its handle. Where a handle coincides with its point the
    // normal is zero, and the outline touches the centre line there.
    normal[0] = unit(perp(c1.at(0) - origin));
    offset[0] = offsetAt(-1);
    for (int i = 0; i < n; i++) {
        if (i < n - 1) {
            // At a joint the normals of the two meeting segments are averaged. Each is brought to
            // unit length first, so that a long handle does not outweigh a short one.
            normal[i + 1] = unit(unit(perp(vertex.at(i) - c2.at(i)))
                                 + unit(perp(c1.at(i + 1) - vertex.at(i))));
        } else {
            normal[i + 1] = unit(perp(vertex.at(i) - c2.at(i)));
        }
        offset[i + 1] = offsetAt(i);
    }

    path.moveTo(origin + offset[0] * normal[0]);
    for (int i = 0; i < n; i++) {
        const qreal off = offset[i + 1];
        const QPointF& N = normal[i + 1];
        // Each cubic uses the offset of the point it ends at for both of its control points; the
        // way back does the same. The normals, however, are those of the nearer end.
        path.cubicTo(c1.at(i) + off * normal[i], c2.at(i) + off * N, vertex.at(i) + off * N);
    }

    {
        const QPointF& V = vertex.at(n - 1);
        const QPointF& Nl = normal[n];
        const qreal off = offset[n];
        // The cap leaves along the end direction T. Its control points lie 1.8 offsets ahead, so
        // the curve itself bulges 0.75 * 1.8 = 1.35 offsets beyond the vertex.
        const QPointF T = unit(vertex.at(n - 1) - c2.at(n - 1));
        path.cubicTo(V + off * (Nl + 1.8 * T), V + off * (1.8 * T - Nl), V - off * Nl);
    }

    for (int j = n - 2; j >= 0; j--) {
        const qreal off = offset[j + 1];
        // Segment j + 1 is walked backwards, so its c2 comes first and the cubic ends at vertex j.
        path.cubicTo(c2.at(j + 1) - off * normal[j + 2], c1.at(j + 1) - off * normal[j + 1],
                     vertex.at(j) - off * normal[j + 1]);
    }

    {
        const qreal off = offset[0];
        path.cubicTo(c2.at(0) - off * normal[1], c1.at(0) - off * normal[0],
                     origin - off * normal[0]);
    }
    // The start gets no cap: closing draws a straight line across the origin.
    path.closeSubpath();
    return path;
}

void BezierCurve::drawPath(QPainter& painter, Object* object, const QTransform& transformation,
                           bool simplified, bool showThinLines, qreal opacity) const
{
    if (!simplified)
        painter.setOpacity(opacity);

    // Without an object there is no palette to ask, and white is used.
    const QColor colour = object ? object->getColour(colourNumber).colour : QColor(Qt::white);

    // The transformation is applied to a copy and only to selected points, so a drag can be shown
    // without changing the stroke. An unselected curve is drawn directly, without copying.
    const BezierCurve moved = isPartlySelected() ? transformed(transformation) : BezierCurve();
    const BezierCurve& curve = isPartlySelected() ? moved : *this;

    // One device pixel in document units. The determinant gives the view's
    // true scale also when it is rotated or mirrored, where m11 alone would
    // shrink to 0 or turn negative.
    qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    // Written as a negation so that NaN is caught too. A singular view would otherwise make the
    // divisions by scale below infinite.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;

    auto pen = [&](qreal penWidth, Qt::PenStyle style) {
        return QPen(QBrush(colour), penWidth, style, Qt::RoundCap, Qt::RoundJoin);
    };
    // The centre line, built once for the stroke and its selection highlight.
    QPainterPath centreLine;
    auto drawCentreLine = [&](const QPen& linePen) {
        // A built path has at least its starting element, so a count of 0 means it has not been
        // made yet.
        if (centreLine.elementCount() == 0)
            centreLine = curve.getSimplePath();
        painter.setPen(linePen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(centreLine);
    };

    if (!curve.invisible) {
        // Pressure shows as a filled outline without a pen; a pen would add its own width to it.
        if (curve.variableWidth && !simplified) {
            painter.setPen(pen(1, Qt::NoPen));
            painter.setBrush(QBrush(colour));
            painter.drawPath(curve.getStrokedPath());
        } else {
            // 1 / scale is one device pixel at the current zoom.
            drawCentreLine(pen(simplified ? 1 / scale : curve.width, Qt::SolidLine));
        }
    } else if (!showThinLines) {
        // Neither pen nor brush: nothing becomes visible, but the painter's state is set as in the
        // other branches.
        drawCentreLine(pen(1, Qt::NoPen));
    } else if (!simplified) {
        // A cosmetic pen keeps its thickness and dots the same size on the device at every zoom.
        QPen dotted = pen(0, Qt::DotLine);
        dotted.setCosmetic(true);
        drawCentreLine(dotted);
    } else {
        drawCentreLine(pen(1 / scale, Qt::SolidLine));
    }

    if (!simplified) {
        const QPen highlight(QBrush(QColor(100, 100, 255, 255)), 1.5 / scale, Qt::SolidLine,
                             Qt::RoundCap, Qt::RoundJoin);
        // The highlight covers fully selected curves. In the other case the painter is still left
        // with the same pen and brush, so its state afterwards does not depend on the selection.
        if (curve.isSelected()) {
            drawCentreLine(highlight);
        } else {
            painter.setPen(highlight);
            painter.setBrush(Qt::NoBrush);
        }
    }
}

// ---------------------------------------------------------------------------
// XML

QDomElement BezierCurve::createDomElement(QDomDocument& doc) const
{
    QDomElement curveTag = doc.createElement(QStringLiteral("curve"));
    curveTag.setAttribute(QStringLiteral("width"), double(width));
    curveTag.setAttribute(QStringLiteral("variableWidth"), variableWidth ? 1 : 0);
    // Left out when not positive; loadDomElement reads a missing attribute as 0.
    if (feather > 0)
        curveTag.setAttribute(QStringLiteral("feather"), double(feather));
    curveTag.setAttribute(QStringLiteral("invisible"), invisible ? 1 : 0);
    curveTag.setAttribute(QStringLiteral("colourNumber"), colourNumber);
    curveTag.setAttribute(QStringLiteral("originX"), double(origin.x()));
    curveTag.setAttribute(QStringLiteral("originY"), double(origin.y()));
    curveTag.setAttribute(QStringLiteral("originPressure"), double(getPressure(0)));

    for (int i = 0; i < vertex.size(); i++) {
        QDomElement segmentTag = doc.createElement(QStringLiteral("segment"));
        segmentTag.setAttribute(QStringLiteral("c1x"), double(c1.at(i).x()));
        segmentTag.setAttribute(QStringLiteral("c1y"), double(c1.at(i).y()));
        segmentTag.setAttribute(QStringLiteral("c2x"), double(c2.at(i).x()));
        segmentTag.setAttribute(QStringLiteral("c2y"), double(c2.at(i).y()));
        segmentTag.setAttribute(QStringLiteral("vx"), double(vertex.at(i).x()));
        segmentTag.setAttribute(QStringLiteral("vy"), double(vertex.at(i).y()));
        // i + 1 because entry 0 is the origin's, written above as originPressure.
        segmentTag.setAttribute(QStringLiteral("pressure"), double(getPressure(i + 1)));
        curveTag.appendChild(segmentTag);
    }
    return curveTag;
}

void BezierCurve::loadDomElement(const QDomElement& element)
{
    // The single values are overwritten, but the segments below are appended, so the curve matches
    // the element only if it had no segments before.
    width = readDouble(element, QStringLiteral("width"));
    feather = readDouble(element, QStringLiteral("feather"));
    variableWidth = element.attribute(QStringLiteral("variableWidth")) == QLatin1String("1");
    invisible = element.attribute(QStringLiteral("invisible")) == QLatin1String("1");
    // This also covers a missing or malformed width, which reads as 0.
    if (width == 0)
        invisible = true;
    colourNumber = element.attribute(QStringLiteral("colourNumber")).toInt(nullptr, 10);

    origin = QPointF(readFloat(element, QStringLiteral("originX")),
                     readFloat(element, QStringLiteral("originY")));
    const qreal originPressure = readFloat(element, QStringLiteral("originPressure"));
    // Entry 0 must be in place before the first appendCubic, which would otherwise fill in the
    // default pressure for the origin.
    if (pressure.isEmpty())
        pressure.append(originPressure);
    else
        pressure[0] = originPressure;
    if (selected.isEmpty())
        selected.append(false);
    else
        selected[0] = false;

    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement seg = node.toElement();
        // Text, comments and elements with other names are passed over.
        if (seg.isNull() || seg.tagName() != QLatin1String("segment"))
            continue;
        appendCubic(QPointF(readFloat(seg, QStringLiteral("c1x")), readFloat(seg, QStringLiteral("c1y"))),
                    QPointF(readFloat(seg, QStringLiteral("c2x")), readFloat(seg, QStringLiteral("c2y"))),
                    QPointF(readFloat(seg, QStringLiteral("vx")), readFloat(seg, QStringLiteral("vy"))),
                    readFloat(seg, QStringLiteral("pressure")));
    }
}

// ---------------------------------------------------------------------------
// Fitting and smoothing


void BezierCurve::simplify(qreal tolerance, const QList<QPointF>& points, int first, int last,
                           QList<bool>& keep)
{
    // Requires a flag for each sample of the range. The flags at first and last are not touched.
    if (first < 0 || last >= points.size() || last >= keep.size() || first + 1 >= last)
        return;
    std::vector<char> marks(size_t(points.size()), 0);
    reducePoints(tolerance, std::vector<QPointF>(points.cbegin(), points.cend()), first, last, marks);
    // Flags are only ever set here, so marks the caller made earlier survive.
    for (int k = first + 1; k < last; k++) {
        if (marks[size_t(k)])
            keep[k] = true;
    }
}

void BezierCurve::createCurve(const QList<QPointF>& points, const QList<qreal>& pressures)
{
    buildSegments(QVector<QPointF>(points.cbegin(), points.cend()),
                  QVector<qreal>(pressures.cbegin(), pressures.cend()));
}

// Replaces the whole geometry: the first point becomes the origin and each later one ends a
// segment. The colour and width settings are not touched, but feather is reset to 0.
void BezierCurve::buildSegments(const QVector<QPointF>& points, const QVector<qreal>& pressures)
{
    c1.clear();
    c2.clear();
    vertex.clear();
    pressure.clear();
    selected.clear();

    const int n = points.size();
    c1.reserve(n);
    c2.reserve(n);
    vertex.reserve(n);
    pressure.reserve(n + 1);
    selected.reserve(n + 1);

    auto pressureAt = [&](int k) { return k < pressures.size() ? pressures.at(k) : kDefaultPressure; };
    origin = n > 0 ? points.at(0) : QPointF();
    pressure.append(pressureAt(0));
    selected.append(false);
    for (int k = 1; k < n; k++) {
        const QPointF& p = points.at(k);
        // Both control points start on the segment's end, which makes it a straight line until
        // smoothCurve moves them.
        c1.append(p);
        c2.append(p);
        vertex.append(p);
        pressure.append(pressureAt(k));
        selected.append(false);
    }
    smoothCurve();
    feather = 0;
}

// Sets the handles on both sides of each inner vertex v from its neighbours a and b. The outgoing
// handle belongs to the next segment and is carried into the next pass. A single segment has no
// inner vertex and is left as it is.
void BezierCurve::smoothCurve()
{
    const int n = vertex.size();
    QPointF carried;
    for (int i = 0; i < n - 1; i++) {
        const QPointF v = vertex.at(i);
        const QPointF a = getVertex(i - 1);
        const QPointF b = vertex.at(i + 1);
        const qreal D1 = mLength(v - a);
        const qreal D2 = mLength(v - b);
        const QPointF T = 0.4 * (b - a);
        const QPointF va = v - a;
        const QPointF vb = v - b;
        QPointF incoming;
        QPointF outgoing;
        // Negative when the stroke runs on through v by less than a right angle of turn. The
        // handles then follow the direction from a to b, shared out by distance: for x values 0,
        // 10, 30, T is 12 and they lie at 10 - 12 / 3 = 6 and 10 + 12 * 2 / 3 = 18. At a sharper
        // turn each handle points at its neighbour, which preserves the corner.
        if ((va.x() * vb.x() + va.y() * vb.y()) / (D1 * D2) < 0) {
            incoming = v - T * (D1 / (D1 + D2));
            outgoing = v + T * (D2 / (D1 + D2));
        } else {
            incoming = 0.6 * v + 0.4 * a;
            outgoing = 0.6 * v + 0.4 * b;
        }
        // The first segment has no carried handle; its c1 is placed halfway between the vertex and
        // its incoming handle.
        c1[i] = (i == 0) ? 0.5 * (vertex.at(0) + incoming) : carried;
        c2[i] = incoming;
        carried = outgoing;
    }
    if (n >= 3) {
        c1[n - 1] = carried;
        // The last vertex has no successor either, so its handle goes halfway between the carried
        // one and the vertex.
        c2[n - 1] = 0.5 * (c1.at(n - 1) + vertex.at(n - 1));
    }
}

// ---------------------------------------------------------------------------
// Lengths

qreal BezierCurve::eLength(const QPointF& v)
{
    return std::sqrt(v.x() * v.x() + v.y() * v.y());
}

qreal BezierCurve::mLength(const QPointF& v)
{
    // The sum of the absolute coordinates, 7 for (3, 4). A zero vector gives 1, so that
    // smoothCurve can divide by it when points coincide; do not use it as a true length.
    const qreal length = std::abs(v.x()) + std::abs(v.y());
    return length == 0 ? 1 : length;
}

void BezierCurve::normalise(QPointF& v)
{
    const qreal length = eLength(v);
    // Shorter vectors keep their value, because their direction is mostly rounding error.
    if (length > 1e-6)
        v /= length;
}

// ---------------------------------------------------------------------------
// Evaluation, distance and crossings

QPointF BezierCurve::getPointOnCubic(int i, qreal t) const
{
    if (i < 0 || i >= vertex.size())
        return QPointF();
    const QPointF a = getVertex(i - 1);
    const qreal s = 1 - t;
    // The four Bernstein weights add up to 1; t = 0 gives the start of the segment and t = 1 its
    // end.
    return s * s * s * a + 3 * t * s * s * c1.at(i) + 3 * t * t * s * c2.at(i)
        + t * t * t * vertex.at(i);
}

qreal BezierCurve::findDistance(const BezierCurve& curve, int i, const QPointF& p,
                                QPointF& nearest, qreal& t)
{
    if (i < 0 || i >= curve.getVertexSize()) {
        // No such segment: nothing is near.
        nearest = p;
        t = 0;
        return std::numeric_limits<qreal>::max();
    }
    // Compares the start and 24 further points on the segment. The result is thus the distance to
    // the best of these samples, never less than the true one, and t is a multiple of 1 / 24.
    nearest = curve.getVertex(i - 1);
    t = 0;
    qreal best = eLength(nearest - p);
    for (int k = 1; k <= 24; k++) {
        const QPointF q = curve.getPointOnCubic(i, k / 24.0);
        const qreal d = eLength(q - p);
        // The later of equals wins, so a segment that ends where it began reports t = 1 for that
        // point.
        if (d <= best) {
            best = d;
            nearest = q;
            t = k / 24.0;
        }
    }
    return best;
}

bool BezierCurve::intersects(const QPointF& p, qreal distance) const
{
    if (vertex.isEmpty())
        return false;
    // The outline never leaves the control points' rectangle by more than
    // 2.8 offsets (the end cap), and a filled path holds no point outside
    // its control points' hull: skip building it for points far away.
    QRectF reach = getSimplePath().controlPointRect();
    // The absolute value serves negative distances, and the small constant keeps the rectangle
    // from being empty when the distance is 0.
    const qreal margin = 3 * std::abs(distance) + 1e-6;
    reach.adjust(-margin, -margin, margin, margin);
    if (!reach.contains(p))
        return false;
    // Passed without pressure, so distance is the reach to each side of the centre line.
    return getStrokedPath(distance, false).contains(p);
}

bool BezierCurve::intersects(const QRectF& rect) const
{
    // Quick rejection on the control points' rectangle, edges included:
    // QRectF::intersects would refuse the zero-height rectangle of a
    // horizontal stroke (or zero-width of a vertical one) and make such a
    // stroke impossible to select.
    const QRectF bounds = getSimplePath().controlPointRect();
    // A rectangle dragged leftwards or upwards has negative sizes, which would upset the
    // comparisons of its edges.
    const QRectF r = rect.normalized();
    if (bounds.right() < r.left() || bounds.left() > r.right() || bounds.bottom() < r.top()
        || bounds.top() > r.bottom())
        return false;
    // Asks for a vertex inside the rectangle; a stroke that merely passes through between its
    // vertices is not hit.
    for (const QPointF& v : vertex) {
        if (rect.contains(v))
            return true;
    }
    return false;
}

bool BezierCurve::findIntersection(const BezierCurve& curve1, int i1, const BezierCurve& curve2,
                                   int i2, QList<Intersection>& result)
{
    if (i1 < 0 || i1 >= curve1.getVertexSize() || i2 < 0 || i2 >= curve2.getVertexSize())
        return false;
    const QPointF A0 = curve1.getVertex(i1 - 1);
    const QPointF A1 = curve1.getVertex(i1);
    const QPointF B0 = curve2.getVertex(i2 - 1);
    const QPointF B1 = curve2.getVertex(i2);

    // A first test on the end points alone: go on if the rectangles over the two chords overlap or
    // the chords cross. The second part is needed for horizontal and vertical chords, whose empty
    // rectangles never count as overlapping.
    if (!QRectF(A0, A1).intersects(QRectF(B0, B1))
        && QLineF(B0, B1).intersects(QLineF(A0, A1), nullptr) != QLineF::BoundedIntersection)
        return false;

    // Each cubic is replaced by 24 straight spans, and crossings are looked for between spans, so
    // the positions found are approximate.
    constexpr int kSpans = 24;
    QPointF a[kSpans + 1];
    QPointF b[kSpans + 1];
    a[0] = A0;
    b[0] = B0;
    for (int k = 1; k <= kSpans; k++) {
        a[k] = curve1.getPointOnCubic(i1, k / qreal(kSpans));
        b[k] = curve2.getPointOnCubic(i2, k / qreal(kSpans));
    }

    // Span boxes, widened by a hair so that rounding in the line test can
    // never find a crossing the boxes would have ruled out.
    struct Box
    {
        qreal l, t, r, b;
        // Boxes that merely touch are not apart, so such spans still get the exact test.
        bool apart(const Box& o) const { return r < o.l || o.r < l || b < o.t || o.b < t; }
    };
    auto spanBox = [](const QPointF& p, const QPointF& q) {
        const qreal hair = 1e-9 * (1 + std::max({std::abs(p.x()), std::abs(p.y()), std::abs(q.x()),
                                                 std::abs(q.y())}));
        return Box{std::min(p.x(), q.x()) - hair, std::min(p.y(), q.y()) - hair,
                   std::max(p.x(), q.x()) + hair, std::max(p.y(), q.y()) + hair};
    };
    // Entry m belongs to the span from b[m - 1] to b[m]; entry 0 is unused. allB encloses them
    // all, so a span of the first curve clear of it skips the inner loop.
    Box boxB[kSpans + 1];
    Box allB = spanBox(b[0], b[1]);
    for (int m = 1; m <= kSpans; m++) {
        boxB[m] = spanBox(b[m - 1], b[m]);
        allB = Box{std::min(allB.l, boxB[m].l), std::min(allB.t, boxB[m].t),
                   std::max(allB.r, boxB[m].r), std::max(allB.b, boxB[m].b)};
    }

    bool found = false;
    for (int k = 1; k <= kSpans; k++) {
        const Box boxA = spanBox(a[k - 1], a[k]);
        if (boxA.apart(allB))
            continue;
        const QLineF spanA(a[k - 1], a[k]);
        for (int m = 1; m <= kSpans; m++) {
            if (boxA.apart(boxB[m]))
                continue;
            QPointF X;
            if (QLineF(b[m - 1], b[m]).intersects(spanA, &X) != QLineF::BoundedIntersection)
                continue;
            // Meeting points at the ends of the first curve's segment are left out, so that a
            // stroke joined there does not count as crossed. The ends of the second segment are
            // not excluded.
            if (X == A0 || X == A1)
                continue;
            // Steps back from the end of span k by the share of the span beyond X. With k = 3, a
            // span of length 4 and X 1 before its end, t1 is (3 - 0.25) / 24, about 0.115. A
            // crossing is never reported for a span of length 0, so the division holds.
            const qreal t1 = (k - eLength(X - a[k]) / eLength(a[k] - a[k - 1])) / kSpans;
            const qreal t2 = (m - eLength(X - b[m]) / eLength(b[m] - b[m - 1])) / kSpans;
            // Adds to the caller's list without clearing it. A crossing exactly where two spans
            // meet can be entered once for each of them.
            result.append(Intersection(X, t1, t2));
            found = true;
        }
    }
    return found;
}
