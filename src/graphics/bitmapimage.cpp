#include "bitmapimage.h"

#include <QRadialGradient>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cpufeatures.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef TARVIK_X86_AVX2
#include <immintrin.h>
#endif

#include "blur.h"
#include "parallel.h"
#include "plaindebug.h"
#include "qt4rect.h"

namespace {

const QImage::Format kFrameFormat = QImage::Format_ARGB32_Premultiplied;

// QPainter cannot draw onto these; a loaded picture in one of them is turned
// into the frame's own format before anything is painted into it.
bool isPaintable(QImage::Format format)
{
    return format != QImage::Format_Indexed8 && format != QImage::Format_Mono
           && format != QImage::Format_MonoLSB && format != QImage::Format_Invalid;
}

bool hasPixels(const QImage* image) { return image && !image->isNull(); }

// A frame's own copy of another frame's picture (none for none).
QImage* duplicate(const QImage* image) { return image ? new QImage(*image) : nullptr; }

// Qt's own source-over rounding for premultiplied pixels (x * a / 255).
inline QRgb byteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// The first x in [from, to] with line[x] != value, scanning right (or left
// for skipLeft), or one past the end of the range when there is none.
int skipRight(const QRgb* line, int from, int to, QRgb value)
{
    int x = from;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi32(int(value));
    for (; x + 3 <= to; x += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(c, v));
        if (same != 0xffff)
            return x + __builtin_ctz(~same & 0xffff) / 4;
    }
#endif
    while (x <= to && line[x] == value)
        ++x;
    return x;
}

int skipLeft(const QRgb* line, int from, int to, QRgb value)
{
    int x = from;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi32(int(value));
    for (; x - 3 >= to; x -= 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x - 3));
        const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(c, v));
        if (same != 0xffff)
            return x - 3 + (31 - __builtin_clz(~same & 0xffff)) / 4;
    }
#endif
    while (x >= to && line[x] == value)
        --x;
    return x;
}

#ifdef TARVIK_X86_AVX2
// Eight pixels at a time of blendSpan's translucent case, the same sums;
// returns the first pixel left.
__attribute__((target("avx2"))) int blendSpanAvx2(QRgb* line, int x, int x1, QRgb value,
                                                   uint inverseAlpha)
{
    const __m256i colour = _mm256_set1_epi32(int(value));
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i factor = _mm256_set1_epi16(short(inverseAlpha));
    for (; x + 7 <= x1; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(line + x);
        const __m256i d = _mm256_loadu_si256(at);
        __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), factor);
        __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(d, mask), factor);
        rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
        ag = _mm256_andnot_si256(mask, _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half));
        _mm256_storeu_si256(at, _mm256_add_epi32(colour, _mm256_or_si256(ag, rb)));
    }
    return x;
}
#endif

// Source-over of one premultiplied colour onto pixels [x0, x1] of a line.
void blendSpan(QRgb* line, int x0, int x1, QRgb value)
{
    const uint inverseAlpha = 255 - qAlpha(value);
    int x = x0;
#ifdef TARVIK_X86_AVX2
    if (inverseAlpha != 0 && haveAvx2())
        x = blendSpanAvx2(line, x, x1, value, inverseAlpha);
#endif
    if (inverseAlpha == 0) {
#ifdef __SSE2__
        const __m128i v = _mm_set1_epi32(int(value));
        for (; x + 3 <= x1; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), v);
#endif
        for (; x <= x1; ++x)
            line[x] = value;
        return;
    }
#ifdef __SSE2__
    const __m128i colour = _mm_set1_epi32(int(value));
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i factor = _mm_set1_epi16(short(inverseAlpha));
    for (; x + 3 <= x1; x += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), factor);
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, mask), factor);
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
        ag = _mm_andnot_si128(mask, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x),
                         _mm_add_epi32(colour, _mm_or_si128(ag, rb)));
    }
#endif
    for (; x <= x1; ++x)
        line[x] = value + byteMul(line[x], inverseAlpha);
}

// True when blendSpan(line, x0, x1, value) would change a pixel.
bool spanChanges(const QRgb* line, int x0, int x1, QRgb value)
{
    const uint inverseAlpha = 255 - qAlpha(value);
    for (int x = x0; x <= x1; ++x) {
        if (line[x] != value + byteMul(line[x], inverseAlpha))
            return true;
    }
    return false;
}

} // namespace

BitmapImage::BitmapImage()
    : image(nullptr), boundaries(), extendable(true), object(nullptr)
{
}

BitmapImage::BitmapImage(Object* object)
    : image(new QImage(0, 0, kFrameFormat)), boundaries(0, 0, 0, 0), extendable(true),
      object(object)
{
}

BitmapImage::BitmapImage(Object* object, QRect rectangle, QColor colour)
    : image(new QImage(rectangle.size(), kFrameFormat)), boundaries(rectangle), extendable(true),
      object(object)
{
    image->fill(uint(colour.rgba()));
}

BitmapImage::BitmapImage(Object* object, QRect rectangle, QImage picture)
    : image(new QImage(picture)), boundaries(rectangle.normalized()), extendable(true),
      object(object)
{
    if (picture.width() != rectangle.width() || picture.height() != rectangle.height())
        plainDebug() << "Error instancing bitmapImage.";
}

BitmapImage::BitmapImage(Object* object, QString path, QPoint topLeft)
    : image(new QImage(path)), extendable(true), object(object)
{
    if (image->isNull())
        plainDebug() << QString("ERROR: Image ") + path + " not loaded";
    boundaries = QRect(topLeft, image->size());
}

BitmapImage::BitmapImage(const BitmapImage& other)
    : image(duplicate(other.image)), boundaries(other.boundaries),
      extendable(true), object(other.object)
{
}

BitmapImage::~BitmapImage()
{
    delete image;
}

BitmapImage& BitmapImage::operator=(const BitmapImage& other)
{
    if (this == &other)
        return *this;
    QImage* picture = duplicate(other.image);
    delete image;
    image = picture;
    boundaries = other.boundaries;
    object = other.object;
    return *this;
}

QRgb BitmapImage::pixel(int x, int y) const
{
    if (!boundaries.contains(QPoint(x, y)) || !image)
        return 0;
    const int ix = x - boundaries.left();
    const int iy = y - boundaries.top();
    if (!image->valid(ix, iy))
        return 0;
    return image->pixel(ix, iy);
}

QColor BitmapImage::pixelColour(int x, int y) const
{
    if (!boundaries.contains(QPoint(x, y)) || !image)
        return QColor(0, 0, 0, 0);
    const int ix = x - boundaries.left();
    const int iy = y - boundaries.top();
    if (!image->valid(ix, iy))
        return QColor(0, 0, 0, 0);
    return image->pixelColor(ix, iy);
}

void BitmapImage::setPixel(int x, int y, QRgb colour)
{
    extend(QPoint(x, y));
    if (!boundaries.contains(QPoint(x, y)) || !image)
        return;
    const int ix = x - boundaries.left();
    const int iy = y - boundaries.top();
    if (!image->valid(ix, iy))
        return;
    if (image->depth() == 32)
        image->setPixel(ix, iy, colour);
    else
        image->setPixelColor(ix, iy, QColor::fromRgba(colour));
}

void BitmapImage::paintImage(QPainter& painter) const
{
    if (hasPixels(image))
        painter.drawImage(boundaries.topLeft(), *image);
}

BitmapImage BitmapImage::copy() const
{
    return BitmapImage(*this);
}

BitmapImage BitmapImage::copy(QRect rectangle) const
{
    const QRect area = rectangle.normalized();
    BitmapImage result;
    result.object = object;
    result.boundaries = area;
    if (area.isEmpty() || !hasPixels(image)) {
        // Nothing to take: transparent pixels over the whole rectangle.
        result.image = new QImage(area.size(), kFrameFormat);
        result.image->fill(0);
        return result;
    }
    // QImage::copy fills what lies beyond the image with 0, which is
    // transparent only in a format with alpha.
    const QImage source = image->hasAlphaChannel() ? *image : image->convertToFormat(kFrameFormat);
    result.image = new QImage(source.copy(area.translated(-boundaries.topLeft())));
    return result;
}

void BitmapImage::paste(BitmapImage* other)
{
    paste(other, QPainter::CompositionMode_SourceOver);
}

void BitmapImage::growToHold(const QRect& otherBoundaries)
{
    if (!image || image->width() == 0 || image->height() == 0)
        extend(otherBoundaries);
    else
        extend(boundaries.united(otherBoundaries));
}

void BitmapImage::paste(BitmapImage* other, QPainter::CompositionMode mode)
{
    if (!other || !hasPixels(other->image))
        return;
    // Over nothing, a premultiplied picture drawn source-over is itself.
    if (!hasPixels(image) && extendable && mode == QPainter::CompositionMode_SourceOver
        && other->image->format() == kFrameFormat && other->image->size() == other->boundaries.size()) {
        if (image)
            *image = *other->image;
        else
            image = new QImage(*other->image);
        boundaries = other->boundaries;
        return;
    }
    growToHold(other->boundaries);
    if (!makePaintable())
        return;
    QPainter painter(image);
    painter.setCompositionMode(mode);
    painter.drawImage(other->boundaries.topLeft() - boundaries.topLeft(), *other->image);
}

void BitmapImage::transform(QRect rectangle, bool smooth)
{
    if (rectangle == boundaries)
        return;
    // A rectangle of negative width or height mirrors the picture into the
    // rectangle it spans, of the same size, rather than losing it.
    const bool mirrorX = rectangle.width() < 0;
    const bool mirrorY = rectangle.height() < 0;
    QRect area(rectangle.x(), rectangle.y(), std::abs(rectangle.width()),
               std::abs(rectangle.height()));
    if (mirrorX)
        area.moveLeft(rectangle.x() + rectangle.width());
    if (mirrorY)
        area.moveTop(rectangle.y() + rectangle.height());
    QImage* result = new QImage(area.size(), kFrameFormat);
    if (result->isNull() && !area.isEmpty()) {
        // Out of memory (or an absurd size): keep the picture we have.
        delete result;
        return;
    }
    result->fill(0);
    if (!result->isNull() && hasPixels(image)) {
        // A large smooth scaling is painted in bands of rows on the worker
        // threads. Each band paints the whole picture clipped to its rows,
        // so every pixel is sampled exactly as in one pass.
        const int bands = smooth && area.width() * area.height() >= 512 * 512
                              ? qBound(1, area.height() / 64, parallelThreads())
                              : 1;
        uchar* bits = result->bits();
        const int bytesPerLine = result->bytesPerLine();
        const QImage& source = *image;
        runParallel(bands, [&](int band) {
            const int top = area.height() * band / bands;
            const int bottom = area.height() * (band + 1) / bands;
            if (bottom <= top)
                return;
            QImage whole(bits, area.width(), area.height(), bytesPerLine, kFrameFormat);
            QPainter painter(&whole);
            painter.setClipRect(0, top, area.width(), bottom - top);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (mirrorX || mirrorY) {
                painter.translate(mirrorX ? area.width() : 0, mirrorY ? area.height() : 0);
                painter.scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
            }
            painter.drawImage(QRect(0, 0, area.width(), area.height()), source);
        });
    }
    delete image;
    image = result;
    boundaries = area;
}

void BitmapImage::transform(QRectF rectangle, bool smooth)
{
    transform(qt4Rect(rectangle), smooth);
}

namespace {

// The rectangle a rectangle of negative width or height spans, of the same
// size, as transform() takes it (QRect::normalized() adds a pixel).
QRect spanned(const QRect& r)
{
    return QRect(r.x() + qMin(r.width(), 0), r.y() + qMin(r.height(), 0), std::abs(r.width()),
                 std::abs(r.height()));
}

}

QTransform BitmapImage::areaPlacement(const QRect& source, const QRect& target)
{
    const QRect from = source.normalized();
    const QRect area = spanned(target);
    QTransform placement = QTransform::fromTranslate(-from.left(), -from.top());
    placement *= QTransform::fromScale(from.width() ? qreal(area.width()) / from.width() : 1.0,
                                       from.height() ? qreal(area.height()) / from.height() : 1.0);
    if (target.width() < 0)
        placement *= QTransform(-1, 0, 0, 1, area.width(), 0);
    if (target.height() < 0)
        placement *= QTransform(1, 0, 0, -1, 0, area.height());
    placement *= QTransform::fromTranslate(area.left(), area.top());
    return placement;
}

void BitmapImage::moveArea(QRect source, QRect target, bool smooth)
{
    if (smooth && !boundaries.contains(source.normalized())) {
        // Smooth scaling samples a picture cut out at the source otherwise
        // than the same pixels drawn out of the whole key (at its edges and
        // where it runs past the frame): cut it out, for the same result.
        BitmapImage moved = copy(source);
        moved.transform(target, true);
        clear(source);
        paste(&moved);
        return;
    }
    source = source.normalized();
    const QRect area = spanned(target);
    if (!hasPixels(image)) {
        // Nothing to move; the frame grows as a paste of the empty copy would.
        growToHold(area);
        return;
    }
    const QRect taken = source & boundaries;
    const QRect grown = extendable ? boundaries.united(area) : boundaries;
    QImage result(grown.size(), kFrameFormat);
    if (result.isNull())
        return;
    if (grown != boundaries)
        result.fill(0);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(boundaries.topLeft() - grown.topLeft(), *image);
    painter.fillRect(taken.translated(-grown.topLeft()), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setTransform(areaPlacement(source, target) * QTransform::fromTranslate(-grown.left(), -grown.top()));
    painter.drawImage(QRectF(taken), *image, QRectF(taken.translated(-boundaries.topLeft())));
    painter.end();
    *image = result;
    boundaries = grown;
}

void BitmapImage::extend(QRect rectangle)
{
    if (!extendable)
        return;
    if (rectangle.width() <= 0)
        rectangle.setWidth(1);
    if (rectangle.height() <= 0)
        rectangle.setHeight(1);
    if (boundaries.contains(rectangle))
        return;
    const QRect grown = boundaries.united(rectangle).normalized();
    QImage* result = new QImage(grown.size(), kFrameFormat);
    if (result->isNull()) {
        // Out of memory (or an absurd size): keep the picture we have.
        delete result;
        return;
    }
    const QPoint offset = boundaries.topLeft() - grown.topLeft();
    if (hasPixels(image) && image->format() == kFrameFormat) {
        // Source-over onto transparent copies premultiplied pixels unchanged.
        result->fill(0);
        const QRect inside = QRect(offset, image->size()) & result->rect();
        const int bytes = inside.width() * 4;
        for (int y = inside.top(); y <= inside.bottom() && bytes > 0; ++y)
            std::memcpy(result->scanLine(y) + inside.left() * 4,
                        image->constScanLine(y - offset.y()) + (inside.left() - offset.x()) * 4,
                        size_t(bytes));
    } else {
        result->fill(0);
        if (hasPixels(image)) {
            QPainter painter(result);
            painter.drawImage(offset, *image);
        }
    }
    delete image;
    image = result;
    boundaries = grown;
}

void BitmapImage::extend(QPoint point)
{
    if (!boundaries.contains(point))
        extend(QRect(point.x(), point.y(), 0, 0));
}

bool BitmapImage::makePaintable()
{
    if (!hasPixels(image))
        return false;
    if (!isPaintable(image->format()))
        *image = image->convertToFormat(kFrameFormat);
    return hasPixels(image);
}

bool BitmapImage::beginDrawing(QPainter& painter, const QPen& pen,
                               QPainter::CompositionMode mode, bool antialiasing)
{
    if (!makePaintable() || !painter.begin(image))
        return false;
    painter.setCompositionMode(mode);
    painter.setRenderHint(QPainter::Antialiasing, antialiasing);
    painter.setPen(pen);
    return true;
}

namespace {
// The width a pen adds around what it draws. Qt 5 gives Qt::NoPen width 1,
// Qt 4 gave it 0: a shape drawn without outline must not grow the frame.
int growthWidth(const QPen& pen)
{
    return pen.style() == Qt::NoPen ? 0 : pen.width();
}
} // namespace

void BitmapImage::drawLine(QPointF p1, QPointF p2, QPen pen, QPainter::CompositionMode mode,
                           bool antialiasing)
{
    const int margin = growthWidth(pen) + 2;
    extend(QRect(p1.toPoint(), p2.toPoint()).normalized().adjusted(-margin, -margin, margin, margin));
    QPainter painter;
    if (!beginDrawing(painter, pen, mode, antialiasing))
        return;
    painter.drawLine(p1 - topLeft(), p2 - topLeft());
}

void BitmapImage::drawRect(QRectF rectangle, QPen pen, QBrush brush,
                           QPainter::CompositionMode mode, bool antialiasing)
{
    const int w = growthWidth(pen);
    extend(qt4Rect(rectangle.adjusted(-w, -w, w, w)));
    if (brush.style() == Qt::RadialGradientPattern && brush.gradient()) {
        QRadialGradient gradient = *static_cast<const QRadialGradient*>(brush.gradient());
        gradient.setCenter(gradient.center() - topLeft());
        gradient.setFocalPoint(gradient.focalPoint() - topLeft());
        const QTransform brushTransform = brush.transform();
        brush = QBrush(gradient);
        brush.setTransform(brushTransform);
    }
    QPainter painter;
    if (!beginDrawing(painter, pen, mode, antialiasing))
        return;
    painter.setBrush(brush);
    painter.drawRect(rectangle.translated(-topLeft()));
}

void BitmapImage::drawPath(QPainterPath path, QPen pen, QBrush brush,
                           QPainter::CompositionMode mode, bool antialiasing)
{
    const int w = growthWidth(pen);
    extend(qt4Rect(path.controlPointRect().adjusted(-w, -w, w, w)));
    QPainter painter;
    if (!beginDrawing(painter, pen, mode, antialiasing))
        return;
    painter.setBrush(brush);
    painter.setWorldTransform(QTransform::fromTranslate(-left(), -top()));
    painter.setWorldMatrixEnabled(true);
    painter.drawPath(path);
}

int BitmapImage::growForBlur(double value)
{
    const int radius = qRound(value * 0.5);
    extend(boundaries.adjusted(-radius, -radius, radius, radius));
    return radius;
}

void BitmapImage::blur(double value)
{
    if (!image)
        return;
    const int radius = growForBlur(value); // growth replaces the image
    Blur::fastbluralpha(*image, radius);
}

void BitmapImage::blur2(double value)
{
    if (!image)
        return;
    const int radius = growForBlur(value);
    Blur::expblur(*image, radius, 16, 7);
}

void BitmapImage::clear()
{
    QImage* empty = new QImage(1, 1, kFrameFormat);
    empty->fill(0);
    delete image;
    image = empty;
    boundaries = QRect(0, 0, 0, 0);
}

void BitmapImage::clear(QRect rectangle)
{
    if (!makePaintable())
        return;
    QPainter painter(image);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rectangle.normalized().translated(-topLeft()), Qt::transparent);
}

void BitmapImage::clear(QRectF rectangle)
{
    clear(qt4Rect(rectangle));
}

int BitmapImage::rgbDistance(QRgb a, QRgb b)
{
    return sqr(qRed(a) - qRed(b)) + sqr(qGreen(a) - qGreen(b)) + sqr(qBlue(a) - qBlue(b))
           + sqr(qAlpha(a) - qAlpha(b));
}

namespace {

// The target's pixels as 32-bit values exactly as BitmapImage::pixel reads
// them, over the whole of its boundaries (0 where the picture is missing).
QImage readablePixels(const BitmapImage& frame)
{
    const QSize size = frame.boundaries.normalized().size();
    QImage view;
    if (!hasPixels(frame.image)) {
        view = QImage(size, QImage::Format_ARGB32);
        view.fill(0);
        return view;
    }
    const QImage& picture = *frame.image;
    const QImage::Format format = picture.format();
    if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied)
        view = picture;
    else if (picture.pixelFormat().premultiplied() == QPixelFormat::Premultiplied)
        view = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        view = picture.convertToFormat(QImage::Format_ARGB32);
    if (view.size() != size)
        view = view.copy(0, 0, size.width(), size.height());
    return view;
}

// One horizontal stretch of painted pixels, in the coordinates of the fill's
// bounds; every painted pixel lies in exactly one stretch.
struct Stretch
{
    int y, x0, x1;
};

// Columns x0..x1 of row y, all next to filled pixels of row y - dy (a run, or
// part of one, of the row the search came from). dy 0 marks the seed.
struct Pending
{
    int y, x0, x1, dy;
};

} // namespace

bool BitmapImage::floodFill(BitmapImage* target, BitmapImage* fill, QPoint seed, QRgb oldColour,
                            QRgb newColour, int tolerance, bool extendFill)
{
    Q_UNUSED(oldColour); // the seed colour always comes from the target
    if (!target || !fill)
        return false;

    // T, the working frame: its rectangle, and the bounds the fill may cover
    // (first and last column and row included).
    QRect working;
    QRect bounds = target->boundaries.normalized();
    if (extendFill) {
        working = target->boundaries.united(fill->boundaries).normalized();
    } else {
        target->extend(fill->boundaries);
        working = fill->boundaries.normalized();
        bounds = target->boundaries.normalized() & working;
    }
    if (!bounds.contains(seed))
        return false;

    // One premultiplied value serves both to paint and to tell filled pixels,
    // so a translucent colour settles exactly like an opaque one.
    const QRgb value = qPremultiply(newColour);
    const int bw = bounds.width();
    const int bh = bounds.height();
    std::vector<Stretch> painted;
    QRect lineCover; // where the runs' lines reach, with their drawing margin

    if (tolerance > 0 && value != 0) {
        const QImage source = readablePixels(*target);
        const int sx = bounds.left() - target->boundaries.normalized().left();
        const int sy = bounds.top() - target->boundaries.normalized().top();
        auto colourRow = [&](int y) {
            return reinterpret_cast<const QRgb*>(source.constScanLine(y + sy)) + sx;
        };
        const QRgb seedColour = colourRow(seed.y() - bounds.top())[seed.x() - bounds.left()];
        auto matches = [seedColour, tolerance](QRgb c) {
            return c == seedColour || rgbDistance(c, seedColour) < tolerance;
        };

        // Filled marks of T; calloc hands out untouched zero pages for free.
        std::unique_ptr<uchar, decltype(&std::free)> marks(
            static_cast<uchar*>(std::calloc(size_t(bw) * size_t(bh), 1)), &std::free);
        if (!marks)
            return false;
        auto markRow = [&](int y) { return marks.get() + size_t(y) * size_t(bw); };

        std::vector<Pending> pending;
        int lineLeft = bw, lineRight = -1, lineTop = bh, lineBottom = -1;

        // Fills the run through (x, y), a matching pixel not yet filled, found
        // from the row y - dy. A run always covers a whole stretch of matching
        // colour (a filled matching pixel belongs to an earlier run that would
        // have taken this one too), so colour alone decides where it ends.
        auto fillRun = [&](int x, int y, int dy, int parent0, int parent1) {
            const QRgb* colours = colourRow(y);
            uchar* filled = markRow(y);
            // Whole stretches of the seed colour go by in blocks.
            int l = x, r = x;
            for (;;) {
                l = skipLeft(colours, l - 1, 0, seedColour) + 1;
                if (l > 0 && matches(colours[l - 1]))
                    --l;
                else
                    break;
            }
            for (;;) {
                r = skipRight(colours, r + 1, bw - 1, seedColour) - 1;
                if (r < bw - 1 && matches(colours[r + 1]))
                    ++r;
                else
                    break;
            }
            // The run's line also covers the two pixels that stopped it.
            const int lineFrom = l > 0 ? l - 1 : l;
            const int lineTo = r < bw - 1 ? r + 1 : r;
            const int from = filled[lineFrom] ? l : lineFrom;
            const int to = filled[lineTo] ? r : lineTo;
            std::memset(filled + from, 1, size_t(to - from + 1));
            painted.push_back({y, from, to});
            lineLeft = std::min(lineLeft, lineFrom);
            lineRight = std::max(lineRight, lineTo);
            lineTop = std::min(lineTop, y);
            lineBottom = std::max(lineBottom, y);

            // Onward rows: all of the run's columns. The row we came from
            // only where the run reaches past its parent, which is filled.
            auto push = [&](int row, int a, int b, int d) {
                if (row >= 0 && row < bh && a <= b)
                    pending.push_back({row, a, b, d});
            };
            if (dy == 0) {
                push(y - 1, l, r, -1);
                push(y + 1, l, r, 1);
            } else {
                push(y + dy, l, r, dy);
                push(y - dy, l, std::min(r, parent0 - 1), -dy);
                push(y - dy, std::max(l, parent1 + 1), r, -dy);
            }
            return r;
        };

        fillRun(seed.x() - bounds.left(), seed.y() - bounds.top(), 0, 0, -1);
        while (!pending.empty()) {
            const Pending p = pending.back();
            pending.pop_back();
            const QRgb* colours = colourRow(p.y);
            uchar* filled = markRow(p.y);
            for (int x = p.x0; x <= p.x1; ++x) {
                if (filled[x])
                    continue;
                if (matches(colours[x])) {
                    x = fillRun(x, p.y, p.dy, p.x0, p.x1) + 1;
                } else {
                    filled[x] = 1; // rim: a differing pixel above or below a run
                    painted.push_back({p.y, x, x});
                }
            }
        }
        if (lineRight >= 0)
            lineCover = QRect(QPoint(lineLeft, lineTop), QPoint(lineRight, lineBottom))
                            .translated(bounds.topLeft())
                            .adjusted(-3, -3, 3, 3);
    }

    // T grows by the lines' drawing margin (pen width 1 + 2) where it may;
    // then it goes onto the fill frame source-over.
    if (extendFill && !lineCover.isNull())
        working = working.united(lineCover);
    fill->growToHold(working);
    if (painted.empty() || !hasPixels(fill->image))
        return false;

    if (fill->image->format() != kFrameFormat) {
        BitmapImage layer(nullptr, working, QColor(0, 0, 0, 0));
        if (!hasPixels(layer.image))
            return false;
        const QPoint shift = bounds.topLeft() - working.topLeft();
        for (const Stretch& s : painted) {
            QRgb* line = reinterpret_cast<QRgb*>(layer.image->scanLine(s.y + shift.y()));
            std::fill(line + s.x0 + shift.x(), line + s.x1 + shift.x() + 1, value);
        }
        fill->paste(&layer);
        return true;
    }
    // Source-over of T straight onto the fill frame, stretch by stretch,
    // with the painter's own rounding.
    QImage& picture = *fill->image;
    const QPoint offset = bounds.topLeft() - fill->boundaries.topLeft();
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    // Only until the first change is found: a fill usually changes its first pixel.
    bool changed = false;
    for (const Stretch& s : painted) {
        const int y = s.y + offset.y();
        const int x0 = std::max(s.x0 + offset.x(), 0);
        const int x1 = std::min(s.x1 + offset.x(), picture.width() - 1);
        if (y < 0 || y >= picture.height() || x0 > x1)
            continue;
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        if (!changed)
            changed = spanChanges(line, x0, x1, value);
        blendSpan(line, x0, x1, value);
    }
    return changed;
}
