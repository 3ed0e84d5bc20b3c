#include "gradient.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

#include "blur.h"
#include "qt4rect.h"
#include "vectorimage.h"

namespace {

// The curve a reference names, or null for a stale or malformed reference;
// such a reference counts as a visible curve without feather.
const BezierCurve* curveOf(const VectorImage* image, const VertexRef& ref)
{
    if (ref.curveNumber < 0 || ref.curveNumber >= image->curves.size())
        return nullptr;
    return &image->curves.at(ref.curveNumber);
}

bool isInvisible(const VectorImage* image, const VertexRef& ref)
{
    const BezierCurve* curve = curveOf(image, ref);
    return curve && curve->isInvisible();
}

qreal featherOf(const VectorImage* image, const VertexRef& ref)
{
    const BezierCurve* curve = curveOf(image, ref);
    return curve ? curve->getFeather() : 0.0;
}

// The largest positive feather among the invisible curves of the loop.
qreal areaFeather(const VectorImage* image, const BezierArea& area)
{
    qreal feather = 0.0;
    for (const VertexRef& ref : area.vertex) {
        const BezierCurve* curve = curveOf(image, ref);
        if (curve && curve->isInvisible() && curve->getFeather() > feather)
            feather = curve->getFeather();
    }
    return feather;
}

// The unit vector from one point to another; false when they coincide.
bool unitVector(const QPointF& from, const QPointF& to, QPointF& unit)
{
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    unit = d / length;
    return true;
}

// The unit normal (dy, -dx) / length of the line from p to q.
bool unitNormal(const QPointF& p, const QPointF& q, QPointF& normal)
{
    QPointF unit;
    if (!unitVector(p, q, unit))
        return false;
    normal = QPointF(unit.y(), -unit.x());
    return true;
}

QPointF bezier(const QPointF& p1, const QPointF& q1, const QPointF& q2, const QPointF& p2, qreal t)
{
    const qreal s = 1.0 - t;
    return s * s * s * p1 + 3.0 * t * s * s * q1 + 3.0 * t * t * s * q2 + t * t * t * p2;
}

// A third of the derivative of the cubic above.
QPointF tangent(const QPointF& p1, const QPointF& q1, const QPointF& q2, const QPointF& p2, qreal t)
{
    const qreal s = 1.0 - t;
    return -s * s * p1 + s * (1.0 - 3.0 * t) * q1 + t * (2.0 - 3.0 * t) * q2 + t * t * p2;
}

void setAlphaRamp(QGradient& gradient, const QColor& colour)
{
    static const qreal positions[] = {0.0, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    static const int factors[] = {255, 217, 134, 94, 60, 36, 20, 10};
    const qreal alpha = colour.alphaF();
    for (int i = 0; i < 8; i++) {
        QColor stop = colour;
        stop.setAlpha(qRound(alpha * factors[i]));
        gradient.setColorAt(positions[i], stop);
    }
    QColor last = colour;
    last.setAlpha(0);
    gradient.setColorAt(1.0, last);
}

QPainterPath polygonPath(const QPolygonF& polygon)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// Some point strictly inside the path: the midpoint of two neighbouring
// crossings of a horizontal line with the outline, tried on finer and finer
// rows so that thin and concave outlines are found too.
bool anyInnerPoint(const QPainterPath& path, QPointF& point)
{
    const QRectF bounds = path.boundingRect();
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return false;
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    std::vector<qreal> crossings;
    // Rows at odd multiples of 1/2^level of the height, up to 256 rows; the
    // irrational nudge keeps them off vertices on round coordinates.
    for (int level = 1; level <= 8; level++) {
        const int rows = 1 << level;
        for (int i = 1; i < rows; i += 2) {
            const qreal y = bounds.top() + bounds.height() * (i + 0.0031415926) / rows;
            crossings.clear();
            for (const QPolygonF& polygon : polygons) {
                const int count = polygon.size();
                for (int e = 0; e < count; e++) {
                    const QPointF& p = polygon.at(e);
                    const QPointF& q = polygon.at((e + 1) % count);
                    if ((p.y() <= y) == (q.y() <= y))
                        continue;
                    crossings.push_back(p.x() + (y - p.y()) * (q.x() - p.x()) / (q.y() - p.y()));
                }
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t c = 1; c < crossings.size(); c++) {
                if (crossings[c] - crossings[c - 1] <= 0.0)
                    continue;
                const QPointF candidate(0.5 * (crossings[c] + crossings[c - 1]), y);
                if (path.contains(candidate)) {
                    point = candidate;
                    return true;
                }
            }
        }
    }
    return false;
}

// The bitmap of a blurred outline is made at device resolution unless that
// would be huge; past these limits it is made coarser and scaled up when
// drawn. A blurred image has no detail finer than its radius, so the result
// looks the same.
constexpr int maxBlurRadius = 100;           // device pixels
constexpr qint64 maxBitmapPixels = 8 << 20; // about a 4K screen
constexpr qint64 maxBandPixels = 1 << 20;   // a scaled-up bitmap is drawn in such bands

// x (a premultiplied pixel) times a / 255 in every channel, rounded as Qt
// does when it blends through a clip's cover.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// Multiplies the part of the image within `part` (image pixels) by the
// cover of the path in every pixel; the image's top-left pixel lies at
// `origin` in the path's coordinates.
void applyCoverage(QImage& image, const QRect& part, const QPoint& origin,
                   const QPainterPath& path, bool antialiased)
{
    QImage cover(part.size(), QImage::Format_Alpha8);
    if (cover.isNull()) {
        image.fill(0);
        return;
    }
    cover.fill(0);
    {
        QPainter coverPainter(&cover);
        coverPainter.setRenderHint(QPainter::Antialiasing, antialiased);
        coverPainter.translate(-origin.x() - part.left(), -origin.y() - part.top());
        coverPainter.fillPath(path, Qt::black);
    }
    for (int y = 0; y < part.height(); y++) {
        quint32* line = reinterpret_cast<quint32*>(image.scanLine(part.top() + y)) + part.left();
        const uchar* c = cover.constScanLine(y);
        for (int x = 0; x < part.width(); x++) {
            if (c[x] == 255)
                continue;
            line[x] = c[x] == 0 ? 0 : byteMul(line[x], c[x]);
        }
    }
}

} // namespace

void Gradient::paint3(QPainter& painter, VectorImage* image, int areaIndex, int gradients)
{
    Q_UNUSED(gradients)
    if (!image || areaIndex < 0 || areaIndex >= image->areas.size())
        return;
    const BezierArea& area = image->areas.at(areaIndex);
    const QPainterPath& path = area.path;
    const QColor colour = image->getColour(area.colourNumber);

    const QTransform& world = painter.worldTransform();
    qreal scale = std::fabs(world.m11()) + std::fabs(world.m12());
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;

    painter.fillPath(path, QBrush(colour));

    const qreal feather = areaFeather(image, area);
    if (feather == 0.0)
        return;

    QLinearGradient linear(QPointF(0, 0), QPointF(0, 1));
    setAlphaRamp(linear, colour);
    QRadialGradient radial(QPointF(0, 0), feather, QPointF(0, 0));
    setAlphaRamp(radial, colour);
    painter.setRenderHint(QPainter::Antialiasing, false);

    QPen chordPen(colour, 0);
    chordPen.setCosmetic(true);

    const int n = area.vertex.size();
    for (int j = 1; j <= n; j++) {
        const VertexRef a = area.getVertexRef(j - 1);
        const VertexRef b = area.getVertexRef(j);
        const QPointF P1 = image->getVertex(a);
        const QPointF P2 = image->getVertex(b);
        const bool inv1 = isInvisible(image, a);
        const bool inv2 = isInvisible(image, b);
        const qreal f = std::max(featherOf(image, a), featherOf(image, b));
        QPointF Q1, Q2;
        if (a.vertexNumber < b.vertexNumber) {
            Q1 = image->getC1(b);
            Q2 = image->getC2(b);
        } else {
            Q1 = image->getC2(a);
            Q2 = image->getC1(a);
        }
        if (!(inv1 || inv2) || f == 0.0)
            continue;

        if (a.curveNumber != b.curveNumber || j == n) {
            // Wedge at a corner.
            const VertexRef before = area.getVertexRef(j - 2);
            const VertexRef after = area.getVertexRef(j + 1);
            int aNumber = a.vertexNumber;
            int bNumber = b.vertexNumber;
            if (a.curveNumber != before.curveNumber)
                std::swap(aNumber, bNumber);

            // The searches go once round the loop at most: when every point
            // coincides there is no corner to paint.
            int o = 0;
            QPointF Pp;
            for (; o < n; o++) {
                Pp = image->getVertex(area.getVertexRef(j - 2 - o));
                if (Pp != P1)
                    break;
            }
            if (o == n)
                continue;
            int o2 = 0;
            QPointF Pn;
            for (; o2 < n; o2++) {
                Pn = image->getVertex(area.getVertexRef(j + 1 + o2));
                if (Pn != P2)
                    break;
            }
            if (o2 == n)
                continue;

            QPointF Lp, Ap, Ln, An;
            if (before.vertexNumber < aNumber) {
                const VertexRef r = area.getVertexRef(j - 1 - o);
                Lp = image->getC2(r);
                Ap = image->getC1(r);
            } else {
                const VertexRef r = area.getVertexRef(j - 2 - o);
                Lp = image->getC1(r);
                Ap = image->getC2(r);
            }
            if (Lp == P1)
                Lp = Ap;
            if (bNumber < after.vertexNumber) {
                const VertexRef r = area.getVertexRef(j + 1 + o2);
                Ln = image->getC1(r);
                An = image->getC2(r);
            } else {
                const VertexRef r = area.getVertexRef(j + o2);
                Ln = image->getC2(r);
                An = image->getC1(r);
            }
            if (Ln == P2)
                Ln = An;

            QPointF D1, D2;
            if (!unitVector(Lp, P1, D1) || !unitVector(P2, Ln, D2))
                continue; // no direction to build the wedge on
            QPointF N1(D1.y(), -D1.x());
            QPointF N2(D2.y(), -D2.x());
            const qreal u = 0.2;
            const QPointF X1 = bezier(P1, Lp, Ap, Pp, u);
            if (path.contains(X1 + 0.01 * N1))
                N1 = -N1;
            const QPointF X2 = bezier(P2, Ln, An, Pn, u);
            if (path.contains(X2 + 0.01 * N2))
                N2 = -N2;

            QPointF E1, E2;
            if (inv1 && inv2) {
                E1 = N1;
                E2 = N2;
            } else if (inv1) {
                E1 = N1;
                E2 = -D2;
            } else {
                E1 = D1;
                E2 = N2;
            }
            const QPointF M = 0.5 * (P1 + P2);
            QPolygonF wedge;
            wedge << P1 << P1 + f * E1 << M + 0.7 * f * (E1 + E2) << P2 + f * E2 << P2;
            radial.setCenter(P1);
            radial.setFocalPoint(P1);
            radial.setRadius(f);
            const int k = image->getFirstAreaNumber(M + 1.01 * (E1 + E2));
            if (k != -1) {
                painter.setClipping(true);
                painter.setClipPath(image->areas.at(k).path, Qt::ReplaceClip);
                painter.fillPath(polygonPath(wedge), QBrush(radial));
                painter.setClipping(false);
            }
        } else if (P1 != P2) {
            // Band along one curve.
            QPointF Nb;
            unitNormal(P1, P2, Nb);
            const QPointF Mb = 0.125 * (P1 + 3.0 * Q1 + 3.0 * Q2 + P2);
            const qreal s = path.contains(Mb - 0.01 * Nb) ? -1.0 : 1.0;
            const int k = image->getFirstAreaNumber(Mb - 0.01 * s * Nb);
            const qreal t0 = -0.0001 / scale;
            const qreal t1 = 1.0 + 0.0001 / scale;
            const QPointF B0 = bezier(P1, Q1, Q2, P2, t0);
            const QPointF B1 = bezier(P1, Q1, Q2, P2, t1);
            QPointF F0, F1, Fc;
            if (!unitNormal(B0, B0 + tangent(P1, Q1, Q2, P2, t0), F0)
                || !unitNormal(B1, B1 + tangent(P1, Q1, Q2, P2, t1), F1)
                || !unitNormal(B0, B1, Fc))
                continue; // degenerate segment: no band
            F0 *= s;
            F1 *= s;
            Fc *= s;

            QPolygonF band;
            band << B0 + 4.0 * F0;
            QPointF crossing;
            if (QLineF(B0, B0 - f * F0).intersects(QLineF(B1, B1 - f * F1), &crossing)
                == QLineF::BoundedIntersection) {
                band << crossing;
            } else {
                band << B0 - f * F0 << B1 - f * F1;
            }
            band << B1 + 4.0 * F1;

            if (k != -1) {
                linear.setStart(B0);
                linear.setFinalStop(B0 - f * Fc);
                const QPainterPath bandPath = polygonPath(band);
                painter.setClipping(true);
                painter.setClipPath(image->areas.at(k).path, Qt::ReplaceClip);
                painter.fillPath(bandPath, QBrush(linear));
                painter.setClipPath(path, Qt::ReplaceClip);
                painter.fillPath(bandPath, QBrush(linear));
                painter.setClipping(false);
            }
            painter.setPen(chordPen);
            painter.drawLine(B0, B1);
        }
    }
}

void Gradient::paint5(QPainter& painter, VectorImage* image, int areaIndex, int gradients)
{
    if (!image || areaIndex < 0 || areaIndex >= image->areas.size())
        return;
    const BezierArea& area = image->areas.at(areaIndex);
    const QPainterPath& path = area.path;
    const QColor colour = image->getColour(area.colourNumber);

    const qreal feather = areaFeather(image, area);
    if (feather == 0.0) {
        painter.fillPath(path, QBrush(colour));
        return;
    }

    const QTransform world = painter.worldTransform();
    const qreal F = feather * std::sqrt(std::fabs(world.determinant()));
    if (!std::isfinite(F))
        return;

    // An inner point: the first midpoint of ref(0) and another point that
    // lies inside, else any point inside, so that concave and thin areas are
    // painted too.
    const int n = area.vertex.size();
    const QPointF first = image->getVertex(area.getVertexRef(0));
    QPointF inner;
    bool found = false;
    for (int j = 1; j <= n && !found; j++) {
        inner = 0.5 * (first + image->getVertex(area.getVertexRef(j)));
        found = path.contains(inner);
    }
    if (!found && !anyInnerPoint(path, inner))
        return;
    int k = image->getFirstAreaNumber(inner);
    if (k == -1)
        k = areaIndex;
    const QPainterPath& clip = image->areas.at(k).path;
    // The clip left on for the caller (a selected area's hatch is drawn
    // through it) is hard-edged, because of the antialiased-clip fault
    // described below; the soft edge itself is clipped with antialiasing.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipping(true);
    painter.setClipPath(clip, Qt::ReplaceClip);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    const QPainterPath devicePath = world.map(path);
    const QRectF pathBounds = devicePath.controlPointRect();

    // What can show: the device, in the coordinates the world matrix maps to,
    // and within it the clip.
    QRectF visible = world.mapRect(clip.controlPointRect()).adjusted(-2, -2, 2, 2);
    if (const QPaintDevice* device = painter.device()) {
        if (device->width() > 0 && device->height() > 0) {
            bool invertible = false;
            const QTransform worldInverse = world.inverted(&invertible);
            if (invertible) {
                const QTransform view = worldInverse * painter.combinedTransform();
                bool viewInvertible = false;
                const QTransform viewInverse = view.inverted(&viewInvertible);
                if (viewInvertible) {
                    const QRectF deviceRect(0, 0, device->width(), device->height());
                    visible &= viewInverse.mapRect(deviceRect).adjusted(-2, -2, 2, 2);
                }
            }
        }
    }
    if (visible.isEmpty())
        return;

    const int mode = gradients;
    const bool blurred = mode == 3 || mode == 4;
    // How far beyond the visible part the bitmap must reach for the blur to
    // give the same pixels there: the stack blur's window, or the distance at
    // which the exponential blur's tail falls below half a level.
    const auto marginFor = [&](int r) { return mode == 3 ? 3 * (r + 1) + 2 : r + 2; };

    // The bitmap at a work scale s (work pixel = device pixel x s): the
    // path's bounds widened by the pen width and the blur radius, as the
    // drawing and the blur would grow it; when cut, only what can show and
    // the margin that the blur needs around it.
    QPen pen;
    int radius = 0;
    const auto bitmapRect = [&](qreal s, bool cut) {
        pen = QPen(QBrush(colour), F * s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        radius = blurred ? qRound(0.5 * (0.9 * F * s)) : 0;
        const int w = pen.width();
        const QRectF bounds(pathBounds.topLeft() * s, pathBounds.size() * s);
        QRect rect = qt4Rect(bounds.adjusted(-w, -w, w, w));
        if (radius >= 1)
            rect.adjust(-radius, -radius, radius, radius);
        if (!cut)
            return rect;
        const int margin = marginFor(radius);
        const QRectF shown(visible.topLeft() * s, visible.size() * s);
        const QRect shownRect(QPoint(int(std::floor(shown.left())) - margin,
                                     int(std::floor(shown.top())) - margin),
                              QPoint(int(std::ceil(shown.right())) + margin,
                                     int(std::ceil(shown.bottom())) + margin));
        return rect & shownRect;
    };
    const auto pixels = [](const QRect& r) { return qint64(r.width()) * r.height(); };

    qreal s = 1.0;
    if (blurred && qRound(0.45 * F) > maxBlurRadius)
        s = maxBlurRadius / (0.45 * F);
    if (!bitmapRect(s, false).intersects(
            QRectF(visible.topLeft() * s, visible.size() * s).toAlignedRect()))
        return; // nothing of it can show
    // The exponential blur's integer state keeps a faint trace of everything
    // before it along a row or column, so its bitmap is cut only when it
    // would be too large; the other modes give the same pixels either way.
    QRect rect = bitmapRect(s, false);
    if (mode != 3 || s < 1.0 || pixels(rect) > maxBitmapPixels)
        rect = bitmapRect(s, true);
    for (int tries = 0; tries < 8 && pixels(rect) > maxBitmapPixels; tries++) {
        s *= 0.95 * std::sqrt(double(maxBitmapPixels) / pixels(rect));
        rect = bitmapRect(s, true);
    }
    if (rect.isEmpty() || pixels(rect) > maxBitmapPixels)
        return;

    QImage bitmap(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return;
    bitmap.fill(0);
    {
        QPainter bitmapPainter(&bitmap);
        bitmapPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        bitmapPainter.setRenderHint(QPainter::Antialiasing, false);
        bitmapPainter.setPen(pen);
        bitmapPainter.setBrush(QBrush(colour));
        // Scale the path, not the painter: the pen width is in work pixels.
        const QPainterPath workPath =
            s == 1.0 ? devicePath : QTransform::fromScale(s, s).map(devicePath);
        bitmapPainter.setWorldTransform(QTransform::fromTranslate(-rect.left(), -rect.top()));
        bitmapPainter.drawPath(workPath);
    }
    if (radius >= 1) {
        if (mode == 3)
            Blur::expblur(bitmap, radius, 16, 7);
        else if (mode == 4)
            Blur::fastbluralpha(bitmap, radius);
    }

    // The clip is applied to the picture here, and the painter's clip is off
    // while it is drawn: Qt takes an antialiased clip whose rows all span the
    // same columns for a plain rectangle and drops the partial cover of its
    // first and last rows. That happens when the device cuts both sides of
    // the clip, so a small view would show a hard edge where a larger one
    // shows a soft one.
    const QPainterPath worldClip = world.map(clip);
    painter.setClipping(false);
    painter.setWorldMatrixEnabled(false);
    if (s == 1.0) {
        // Only the part that can show: an uncut bitmap may reach far beyond.
        const QRect shown = rect & visible.toAlignedRect();
        if (!shown.isEmpty()) {
            const QRect part = shown.translated(-rect.topLeft());
            applyCoverage(bitmap, part, rect.topLeft(), worldClip, antialiased);
            painter.drawImage(shown.topLeft(), bitmap, part);
        }
    } else {
        // Scaled up to device pixels in bands of what can show, so that the
        // clip's edge stays sharp and memory stays bounded.
        const QRectF target(QPointF(rect.topLeft()) / s, QSizeF(rect.size()) / s);
        const QRect shown = target.toAlignedRect() & visible.toAlignedRect();
        const int rows = int(std::max<qint64>(1, maxBandPixels / std::max(1, shown.width())));
        for (int top = shown.top(); top <= shown.bottom(); top += rows) {
            const QRect bandRect(shown.left(), top, shown.width(),
                                 std::min(rows, shown.bottom() + 1 - top));
            QImage band(bandRect.size(), QImage::Format_ARGB32_Premultiplied);
            if (band.isNull())
                break;
            band.fill(0);
            {
                QPainter bandPainter(&band);
                bandPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                bandPainter.drawImage(target.translated(-QPointF(bandRect.topLeft())), bitmap);
            }
            applyCoverage(band, band.rect(), bandRect.topLeft(), worldClip, antialiased);
            painter.drawImage(bandRect.topLeft(), band);
        }
    }
    painter.setWorldMatrixEnabled(true);
    painter.setClipping(true);
}
