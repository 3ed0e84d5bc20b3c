#include "vectorareafill.h"

#include <QList>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bezierarea.h"
#include "vectorimage.h"
#include "vertexref.h"

namespace {

double squaredDistance(const QPointF& a, const QPointF& b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// Points binned into square cells: the ones near a position without looking
// at all of them. Members are ids into a table of positions.
class PointGrid
{
public:
    PointGrid(const std::vector<QPointF>& positions, double cellSize)
        : positions(positions), cell(cellSize > 0 && std::isfinite(cellSize) ? cellSize : 1.0)
    {
    }

    void add(int id) { entries.emplace_back(keyOf(cellOf(positions[size_t(id)].x()), cellOf(positions[size_t(id)].y())), id); }
    // Members by cell, each cell's in the order added.
    void finish() { std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; }); }

    // Calls `visit(id)` for every member strictly closer than `radius` to
    // `point`, in no particular order.
    template <typename Visit>
    void near(const QPointF& point, double radius, Visit visit) const
    {
        const double limit = radius * radius;
        const qint64 x0 = cellOf(point.x() - radius), x1 = cellOf(point.x() + radius);
        const qint64 y0 = cellOf(point.y() - radius), y1 = cellOf(point.y() + radius);
        for (qint64 cx = x0; cx <= x1; ++cx) {
            for (qint64 cy = y0; cy <= y1; ++cy) {
                const quint64 key = keyOf(cx, cy);
                auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                           [](const Entry& e, quint64 k) { return e.first < k; });
                for (; it != entries.end() && it->first == key; ++it) {
                    if (squaredDistance(positions[size_t(it->second)], point) < limit)
                        visit(it->second);
                }
            }
        }
    }

private:
    using Entry = std::pair<quint64, int>;
    qint64 cellOf(double v) const { return qint64(std::floor(qBound(-1e9, v / cell, 1e9))); }
    static quint64 keyOf(qint64 cx, qint64 cy) { return (quint64(cx + (1LL << 31)) << 32) | quint64(cy + (1LL << 31)); }

    const std::vector<QPointF>& positions;
    double cell;
    std::vector<Entry> entries;
};

// Every point of the frame, numbered curve by curve from each origin: the
// order the frame's own point lists have.
struct Points
{
    explicit Points(const VectorImage& frame)
    {
        for (int c = 0; c < frame.curves.size(); ++c) {
            firstOfCurve.push_back(int(refs.size()));
            for (int v = -1; v < frame.getCurveSize(c); ++v)
                refs.emplace_back(c, v);
        }
        firstOfCurve.push_back(int(refs.size()));
        locate(frame);
    }
    // Where the frame shows each point now (selected ones moved).
    void locate(const VectorImage& frame)
    {
        positions.resize(refs.size());
        for (size_t i = 0; i < refs.size(); ++i)
            positions[i] = frame.getVertex(refs[i]);
    }
    // The id of a reference, -1 when it names no point.
    int idOf(const VertexRef& ref) const
    {
        if (ref.curveNumber < 0 || ref.curveNumber + 1 >= int(firstOfCurve.size()))
            return -1;
        const int id = firstOfCurve[size_t(ref.curveNumber)] + ref.vertexNumber + 1;
        return ref.vertexNumber >= -1 && id < firstOfCurve[size_t(ref.curveNumber) + 1] ? id : -1;
    }

    std::vector<VertexRef> refs;
    std::vector<QPointF> positions;
    std::vector<int> firstOfCurve;
};

// The gap's pixels flooded from the click, scan line by scan line: the
// stroke pixels that stop it, in the order met, and its extent.
struct Flood
{
    std::vector<QPoint> boundary;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

VectorAreaFill::Outcome flood(const QImage& raster, QPoint click, QRgb emptyColour, QRgb mark,
                              int tolerance, Flood& result)
{
    const int width = raster.width();
    const int height = raster.height();
    if (!QRect(0, 0, width, height).contains(click))
        return VectorAreaFill::OutOfBound;
    const uchar* bits = raster.constBits();
    const qsizetype stride = raster.bytesPerLine();
    // BitmapImage::rgbDistance, inline: it runs for every pixel of the gap.
    auto distance = [&](int x, int y) {
        const QRgb c = reinterpret_cast<const QRgb*>(bits + y * stride)[x];
        const int r = qRed(c) - qRed(emptyColour), g = qGreen(c) - qGreen(emptyColour);
        const int b = qBlue(c) - qBlue(emptyColour), a = qAlpha(c) - qAlpha(emptyColour);
        return r * r + g * g + b * b + a * a;
    };
    auto clear = [&](int x, int y) { return distance(x, y) < tolerance; };
    if (distance(click.x(), click.y()) > tolerance)
        return VectorAreaFill::OnStroke;

    std::vector<uchar> marked(size_t(width) * size_t(height), mark == 0 ? 1 : 0);
    auto isMarked = [&](int x, int y) { return marked[size_t(y) * size_t(width) + size_t(x)] != 0; };
    auto empty = [&](int x, int y) { return !isMarked(x, y) && clear(x, y); };
    const size_t cap = size_t(width) * size_t(height);

    std::vector<QPoint> queue{click};
    std::vector<QPoint>& boundary = result.boundary;
    result.minX = result.maxX = click.x();
    result.minY = result.maxY = click.y();
    // The queue grows while it is read; entries taken by an earlier run are passed over.
    for (size_t j = 0; j < queue.size(); ++j) {
        const int x = queue[j].x();
        const int y = queue[j].y();
        if (!empty(x, y))
            continue;
        int t = -1;
        while (x + t > 0 && empty(x + t, y))
            --t;
        if (x + t <= 0)
            return VectorAreaFill::OutOfBound;
        // A run that ends on a marked pixel ends inside the gap, not on a stroke.
        if (!clear(x + t, y))
            boundary.emplace_back(x + t, y);
        int u = 1;
        while (x + u < width - 1 && empty(x + u, y))
            ++u;
        if (x + u >= width - 1)
            return VectorAreaFill::OutOfBound;
        if (!clear(x + u, y))
            boundary.emplace_back(x + u, y);
        result.maxX = std::max(result.maxX, x + u);
        result.minX = std::min(result.minX, x + t);
        for (int column = x + t + 1; column <= x + u - 1; ++column) {
            if (mark != 0)
                marked[size_t(y) * size_t(width) + size_t(column)] = 1;
            if (y - 1 <= 0 || queue.size() >= cap)
                return VectorAreaFill::OutOfBound;
            if (!isMarked(column, y - 1)) {
                if (clear(column, y - 1)) {
                    queue.emplace_back(column, y - 1);
                    result.minY = std::min(result.minY, y - 1);
                } else {
                    boundary.emplace_back(column, y - 1);
                }
            }
            if (y + 1 >= height || queue.size() >= cap)
                return VectorAreaFill::OutOfBound;
            if (!isMarked(column, y + 1)) {
                if (clear(column, y + 1)) {
                    queue.emplace_back(column, y + 1);
                    result.maxY = std::max(result.maxY, y + 1);
                } else {
                    boundary.emplace_back(column, y + 1);
                }
            }
        }
    }
    return VectorAreaFill::Filled;
}

} // namespace

VectorAreaFill::Outcome VectorAreaFill::fill(VectorImage* frame, const QImage& raster,
                                             const QTransform& view, qreal scale, QPoint click,
                                             QRgb emptyColour, QRgb mark, int tolerance,
                                             int colourNumber)
{
    if (!frame)
        return OnStroke;
    Flood region;
    const Outcome flooded = flood(raster, click, emptyColour, mark, tolerance, region);
    if (flooded != Filled)
        return flooded;

    // 8 and 1.5 pixels on screen, whatever the zoom, rotation or mirror.
    const double vertexDistance = 8.0 / scale;
    const double joinDistance = 1.5 / scale;
    const QTransform toCanvas = view.inverted();
    const QPointF clickPoint = toCanvas.map(QPointF(click));

    // Candidates: the points near enough to a boundary pixel to be taken,
    // found in the extent of the boundary pixels (mapped, so any view does)
    // grown by the vertex distance.
    Points points(*frame);
    const QRectF boundaryBox(QPointF(region.minX, region.minY - 1), QPointF(region.maxX, region.maxY + 1));
    const double margin = vertexDistance + 1;
    const QRectF searchArea = toCanvas.mapRect(boundaryBox).adjusted(-margin, -margin, margin, margin);
    PointGrid candidates(points.positions, vertexDistance);
    for (size_t id = 0; id < points.refs.size(); ++id) {
        if (searchArea.contains(points.positions[id]))
            candidates.add(int(id));
    }
    candidates.finish();

    // Boundary points: for each boundary pixel in turn, the candidates closer
    // than the vertex distance, in point order; each point is taken once.
    std::vector<int> boundaryPoints;
    std::vector<int> listed(points.refs.size(), 0); // entries of boundaryPoints per point
    std::vector<char> taken(points.refs.size(), 0);
    std::vector<int> found;
    for (const QPoint& pixel : region.boundary) {
        found.clear();
        candidates.near(toCanvas.map(QPointF(pixel)), vertexDistance, [&](int id) {
            if (!taken[size_t(id)])
                found.push_back(id);
        });
        std::sort(found.begin(), found.end());
        for (int id : found) {
            taken[size_t(id)] = 1;
            boundaryPoints.push_back(id);
            ++listed[size_t(id)];
        }
    }

    // Completion: a single point missing between two found ones on a curve,
    // and points where the found chain meets another curve, are added.
    auto append = [&](int id) {
        boundaryPoints.push_back(id);
        ++listed[size_t(id)];
    };
    auto isListed = [&](const VertexRef& ref) {
        const int id = points.idOf(ref);
        return id >= 0 && listed[size_t(id)] > 0;
    };
    // Every point of the frame, binned when first asked for.
    PointGrid everyPoint(points.positions, joinDistance);
    bool everyPointBinned = false;
    for (size_t m = 0; m < boundaryPoints.size(); ++m) {
        const VertexRef at = points.refs[size_t(boundaryPoints[m])];
        for (const bool forward : {true, false}) {
            const VertexRef v = forward ? at.nextVertex() : at.prevVertex();
            const int vId = points.idOf(v);
            if (vId < 0 || listed[size_t(vId)] > 0)
                continue;
            if (isListed(forward ? v.nextVertex() : v.prevVertex()))
                append(vId);
            if (!everyPointBinned) {
                for (size_t id = 0; id < points.refs.size(); ++id)
                    everyPoint.add(int(id));
                everyPoint.finish();
                everyPointBinned = true;
            }
            found.clear();
            everyPoint.near(points.positions[size_t(vId)], joinDistance, [&](int id) { found.push_back(id); });
            std::sort(found.begin(), found.end());
            for (int w : found) {
                const VertexRef ref = points.refs[size_t(w)];
                if (w != vId && (isListed(ref.nextVertex()) || isListed(ref.prevVertex()))) {
                    append(vId);
                    append(w);
                }
            }
        }
    }

    // Shown selected while the search goes on (and in an error's box).
    QList<VertexRef> selection;
    selection.reserve(int(boundaryPoints.size()));
    for (int id : boundaryPoints)
        selection.append(points.refs[size_t(id)]);
    frame->setSelected(selection, true);
    // Selected points are shown through a pending transformation.
    if (!frame->selectionTransformation.isIdentity())
        points.locate(*frame);

    // The entries of the list, near each other and by point.
    const int entryCount = int(boundaryPoints.size());
    std::vector<QPointF> entryPositions(static_cast<size_t>(entryCount));
    for (int e = 0; e < entryCount; ++e)
        entryPositions[size_t(e)] = points.positions[size_t(boundaryPoints[size_t(e)])];
    PointGrid entriesNear(entryPositions, joinDistance);
    std::vector<std::pair<int, int>> entriesOfPoint; // (point, entry), by point then entry
    for (int e = 0; e < entryCount; ++e) {
        entriesNear.add(e);
        entriesOfPoint.emplace_back(boundaryPoints[size_t(e)], e);
    }
    entriesNear.finish();
    std::sort(entriesOfPoint.begin(), entriesOfPoint.end());
    std::vector<char> alive(size_t(entryCount), 1);

    // Root: the first entry where two curves, or a curve's two ends, meet.
    int root = -1;
    for (int e = 0; e < entryCount && root == -1; ++e) {
        int near = 0;
        entriesNear.near(entryPositions[size_t(e)], joinDistance, [&](int) { ++near; });
        if (near > 1)
            root = e;
    }
    if (root == -1)
        return NoRootIndex;

    auto remove = [&](int e) {
        alive[size_t(e)] = 0;
        --listed[size_t(boundaryPoints[size_t(e)])];
    };
    auto firstEntryOf = [&](int id) {
        auto it = std::lower_bound(entriesOfPoint.begin(), entriesOfPoint.end(), std::make_pair(id, -1));
        for (; it != entriesOfPoint.end() && it->first == id; ++it) {
            if (alive[size_t(it->second)])
                return it->second;
        }
        return -1;
    };

    // Depth-first over the list: along the curves, else to a point that meets
    // this one; a dead end near the root closes a loop, which is kept when it
    // holds the click. Every point is visited once.
    std::vector<int> chain{boundaryPoints[size_t(root)]};
    std::vector<int> parent{-1};
    remove(root);
    const int rootId = chain[0];
    const VertexRef rootRef = points.refs[size_t(rootId)];
    int i = 0;
    int steps = 0;
    while (i >= 0 && steps <= 999) {
        ++steps;
        const int here = chain[size_t(i)];
        const VertexRef ref = points.refs[size_t(here)];
        auto step = [&](int e) {
            chain.push_back(boundaryPoints[size_t(e)]);
            parent.push_back(i);
            remove(e);
            i = int(chain.size()) - 1;
        };
        if (isListed(ref.nextVertex())) {
            step(firstEntryOf(points.idOf(ref.nextVertex())));
            continue;
        }
        if (isListed(ref.prevVertex())) {
            step(firstEntryOf(points.idOf(ref.prevVertex())));
            continue;
        }
        int meeting = -1;
        entriesNear.near(points.positions[size_t(here)], joinDistance, [&](int e) {
            if (alive[size_t(e)] && (meeting == -1 || e < meeting))
                meeting = e;
        });
        if (meeting != -1) {
            step(meeting);
            continue;
        }
        const double d = std::hypot(points.positions[size_t(here)].x() - points.positions[size_t(rootId)].x(),
                                    points.positions[size_t(here)].y() - points.positions[size_t(rootId)].y());
        const bool rootNeighbour = ref.curveNumber == rootRef.curveNumber
                                   && std::abs(ref.vertexNumber - rootRef.vertexNumber) == 1;
        if (rootNeighbour || d < joinDistance) {
            QList<VertexRef> loop;
            for (int k = i; k >= 0; k = parent[size_t(k)])
                loop.prepend(points.refs[size_t(chain[size_t(k)])]);
            if (d > 0)
                loop.append(rootRef);
            BezierArea area(loop, colourNumber);
            frame->updateArea(area);
            if (area.path.contains(clickPoint)) {
                frame->addArea(area);
                return Filled;
            }
        }
        i = parent[size_t(i)];
    }
    return NoClosedPath;
}
