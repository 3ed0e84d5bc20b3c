/*
 * Holds Blur::expblur and Blur::fastbluralpha to slow scalar versions of the same arithmetic, byte
 * for byte. noise() makes a repeatable picture, run() blurs it in place, the matching reference
 * blurs a copy taken beforehand, and the two must be equal. The later tests need no reference and
 * check properties instead, such as images that must not change, a symmetric spot and clamped
 * borders.
 */
#include <QtTest>

#include <QImage>
#include <QRandomGenerator>

#include <cmath>
#include <cstdint>
#include <vector>

#include "blur.h"

namespace {

// Straightforward forms of both filters, one pixel and one column at a time,
// to hold the fast ones to exactly the same results.

void refBlurinner(uchar* p, int64_t* z, int alpha, int aprec, int zprec)
{
    for (int c = 0; c < 4; ++c) {
        // z is a running average with zprec fraction bits that moves towards the pixel by alpha /
        // 2^aprec of the gap. With alpha 44784 (radius 1, aprec 16), zprec 7, z 0 and a pixel of
        // 255, z becomes (44784 * 32640) >> 16 = 22304 and the pixel 22304 >> 7 = 174. A negative
        // gap rounds down, not towards zero.
        z[c] += (int64_t(alpha) * ((int64_t(p[c]) << zprec) - z[c])) >> aprec;
        p[c] = uchar(z[c] >> zprec);
    }
}

void refExpblur(QImage& image, int radius, int aprec, int zprec)
{
    // This also keeps radius -1 from dividing by zero in the next line.
    if (radius <= 0)
        return;
    // exp(-2.3) is about 0.1, so an old sample's weight falls to a tenth after radius + 1 pixels.
    // One unit more or less in alpha can change output bytes.
    const int alpha = int(float(1 << aprec) * (1.0f - std::exp(float(-2.3 / (radius + 1.0)))));
    const int w = image.width();
    const int h = image.height();
    auto px = [&](int x, int y) { return image.scanLine(y) + 4 * x; };
    for (int y = 0; y < h; ++y) {
        // Starting from the first pixel rather than 0 keeps the border from darkening.
        int64_t z[4];
        for (int c = 0; c < 4; ++c)
            z[c] = int64_t(px(0, y)[c]) << zprec;
        for (int x = 1; x < w; ++x)
            refBlurinner(px(x, y), z, alpha, aprec, zprec);
        // z carries over from the last pixel, so the way back starts one before it. With a width
        // of 1 neither sweep runs.
        for (int x = w - 2; x >= 0; --x)
            refBlurinner(px(x, y), z, alpha, aprec, zprec);
    }
    for (int x = 0; x < w; ++x) {
        int64_t z[4];
        for (int c = 0; c < 4; ++c)
            z[c] = int64_t(px(x, 0)[c]) << zprec;
        for (int y = 1; y < h; ++y) // the bottom row included
            refBlurinner(px(x, y), z, alpha, aprec, zprec);
        for (int y = h - 2; y >= 0; --y)
            refBlurinner(px(x, y), z, alpha, aprec, zprec);
    }
}

// One line of the stack blur with its ring of samples; get(i) and put(i, v)
// address the line's samples as packed pixels.
template <typename Get, typename Put>
void refStackLine(int n, int r, Get get, Put put)
{
    // The weights rise from 1 to r + 1 and fall back to 1, which adds up to (r + 1) squared: 1, 2,
    // 1 and 4 for r = 1.
    const int window = 2 * r + 1;
    const int64_t weights = int64_t(r + 1) * (r + 1);
    std::vector<uint32_t> ring(static_cast<size_t>(window));
    // s is the weighted sum, out the plain sum of the samples up to and including the centre, in
    // that of the samples after it.
    int64_t s[4] = {}, in[4] = {}, out[4] = {};
    auto ch = [](uint32_t v, int c) { return int64_t((v >> (8 * c)) & 0xff); };
    for (int i = -r; i <= r; ++i) {
        const uint32_t v = get(qBound(0, i, n - 1));
        ring[size_t(i + r)] = v;
        for (int c = 0; c < 4; ++c) {
            s[c] += (r + 1 - std::abs(i)) * ch(v, c);
            (i > 0 ? in : out)[c] += ch(v, c);
        }
    }
    int p = r;
    // For r = 1 and samples 0, 100, 0, s starts at 100 and gives 100 / 4 = 25. Subtracting out (0)
    // and adding in (100) makes it 200, so 50; the next step subtracts 100 and adds 0, so 25.
    for (int x = 0; x < n; ++x) {
        uint32_t result = 0;
        for (int c = 0; c < 4; ++c)
            result |= uint32_t((s[c] / weights) & 0xff) << (8 * c);
        put(x, result);
        // Each sample up to the centre loses one unit of weight. The oldest may leave out only
        // afterwards, since its last unit is still in s.
        for (int c = 0; c < 4; ++c)
            s[c] -= out[c];
        uint32_t& slot = ring[size_t((p - r + window) % window)];
        for (int c = 0; c < 4; ++c)
            out[c] -= ch(slot, c);
        slot = get(qMin(x + r + 1, n - 1));
        for (int c = 0; c < 4; ++c) {
            // The newcomer joins in first, so that it enters s with weight 1.
            in[c] += ch(slot, c);
            s[c] += in[c];
        }
        p = (p + 1) % window;
        for (int c = 0; c < 4; ++c) {
            out[c] += ch(ring[size_t(p)], c);
            in[c] -= ch(ring[size_t(p)], c);
        }
    }
}

void refStackBlur(QImage& image, int r)
{
    if (r < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // Rows are written to plane and columns read from it, so neither pass reads its own output.
    std::vector<uint32_t> plane(size_t(w) * size_t(h));
    auto px = [&](int x, int y) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(image.scanLine(y))[x];
    };
    for (int y = 0; y < h; ++y)
        refStackLine(
            w, r, [&](int x) { return px(x, y); },
            [&](int x, uint32_t v) { plane[size_t(y) * size_t(w) + size_t(x)] = v; });
    for (int x = 0; x < w; ++x)
        refStackLine(
            h, r, [&](int y) { return plane[size_t(y) * size_t(w) + size_t(x)]; },
            [&](int y, uint32_t v) { px(x, y) = v; });
}

QImage noise(int w, int h, quint32 seed, bool sparse)
{
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (sparse && random.bounded(8) != 0) {
                line[x] = 0;
                continue;
            }
            const int a = random.bounded(256);
            line[x] = qPremultiply(qRgba(random.bounded(256), random.bounded(256),
                                         random.bounded(256), a));
        }
    }
    return image;
}

// Both filters treat all four channels alike and round down, so colour that starts at or below
// alpha has to stay there.
bool premultipliedValid(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qRed(p) > qAlpha(p) || qGreen(p) > qAlpha(p) || qBlue(p) > qAlpha(p))
                return false;
        }
    }
    return true;
}

enum Filter { Exponential, Stack };

// The precisions 16 and 7 must match those matchesReference() passes to refExpblur.
void run(Filter filter, QImage& image, int radius)
{
    if (filter == Exponential)
        Blur::expblur(image, radius, 16, 7);
    else
        Blur::fastbluralpha(image, radius);
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Filter)

class TestBlur : public QObject
{
    Q_OBJECT

private slots:
    void matchesReference_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("sparse");
        const struct
        {
            const char* name;
            QSize size;
            int radius;
            bool sparse;
        } cases[] = {
            {"noise r1", {37, 23}, 1, false},   {"noise r2", {64, 40}, 2, false},
            {"dots r5", {53, 61}, 5, true},     {"radius beyond size", {19, 13}, 40, true},
            {"one row", {50, 1}, 3, false},     {"two rows", {50, 2}, 3, false},
            {"one column", {1, 45}, 4, false},  {"single pixel", {1, 1}, 6, false},
            {"wide r17", {150, 9}, 17, true},
        };
        for (const auto& c : cases) {
            QTest::addRow("exp %s", c.name) << Exponential << c.size << c.radius << c.sparse;
            QTest::addRow("stack %s", c.name) << Stack << c.size << c.radius << c.sparse;
        }
        // Sums beyond 32 bits and averages without a division table.
        QTest::addRow("stack huge radius") << Stack << QSize(23, 17) << 3100 << true;
    }
    void matchesReference()
    {
        QFETCH(Filter, filter);
        QFETCH(QSize, size);
        QFETCH(int, radius);
        QFETCH(bool, sparse);
        // The seed depends on the case alone, so both filters get the same picture in every run.
        QImage image = noise(size.width(), size.height(), quint32(radius * 31 + size.width()), sparse);
        QImage expected = image.copy();
        run(filter, image, radius);
        if (filter == Exponential)
            refExpblur(expected, radius, 16, 7);
        else
            refStackBlur(expected, radius);
        QCOMPARE(image, expected);
        QVERIFY(premultipliedValid(image));
    }

    void otherPrecisions_data()
    {
        QTest::addColumn<int>("aprec");
        QTest::addColumn<int>("zprec");
        QTest::newRow("12 4") << 12 << 4;
        // For radius 4 the product of alpha and a full channel is about 10^11 here, against some 6
        // million for "12 4".
        QTest::newRow("wide 20 10") << 20 << 10;
    }
    void otherPrecisions()
    {
        QFETCH(int, aprec);
        QFETCH(int, zprec);
        QImage image = noise(31, 29, 7, false);
        QImage expected = image.copy();
        Blur::expblur(image, 4, aprec, zprec);
        refExpblur(expected, 4, aprec, zprec);
        QCOMPARE(image, expected);
    }

    void unchanged_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("radius");
        QImage uniform(40, 30, QImage::Format_ARGB32_Premultiplied);
        // fill() stores the raw pixel value, so it has to be premultiplied already.
        uniform.fill(qPremultiply(qRgba(200, 100, 50, 180)));
        QImage single(1, 1, QImage::Format_ARGB32_Premultiplied);
        single.fill(qRgba(10, 20, 30, 40));
        QImage clear(25, 25, QImage::Format_ARGB32_Premultiplied);
        clear.fill(0);
        const QImage dots = noise(20, 20, 3, true);
        for (Filter f : {Exponential, Stack}) {
            const char* n = f == Exponential ? "exp" : "stack";
            QTest::addRow("%s uniform", n) << f << uniform << 7;
            QTest::addRow("%s 1x1", n) << f << single << 3;
            QTest::addRow("%s transparent", n) << f << clear << 5;
            QTest::addRow("%s radius 0", n) << f << dots << 0;
            QTest::addRow("%s negative radius", n) << f << dots << -4;
        }
        QTest::newRow("empty image") << Stack << QImage() << 3;
    }
    void unchanged()
    {
        QFETCH(Filter, filter);
        QFETCH(QImage, image);
        QFETCH(int, radius);
        QImage blurred = image.copy();
        run(filter, blurred, radius);
        QCOMPARE(blurred, image);
    }

    // A single opaque pixel becomes a soft spot: alpha and colour fall off
    // together from the centre, on every side.
    void singlePixelSpreads_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::newRow("exp") << Exponential;
        QTest::newRow("stack") << Stack;
    }
    void singlePixelSpreads()
    {
        QFETCH(Filter, filter);
        QImage image(21, 21, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        image.setPixel(10, 10, qRgba(255, 255, 255, 255));
        run(filter, image, 3);
        QVERIFY(premultipliedValid(image));
        auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
        // In the reference stack blur the centre keeps 255 * 4 / 16 = 63 after the rows and 63 * 4
        // / 16 = 15 after the columns.
        QVERIFY(alpha(10, 10) < 255);
        for (int d = 0; d < 2; ++d) {
            QVERIFY(alpha(10 + d, 10) >= alpha(11 + d, 10));
            QVERIFY(alpha(10 - d, 10) >= alpha(9 - d, 10));
            QVERIFY(alpha(10, 10 + d) >= alpha(10, 11 + d));
            QVERIFY(alpha(10, 10 - d) >= alpha(10, 9 - d));
        }
        // The comparisons above would also hold if all neighbours were 0.
        for (QPoint p : {QPoint(11, 10), QPoint(9, 10), QPoint(10, 11), QPoint(10, 9)})
            QVERIFY(alpha(p.x(), p.y()) > 0);
        if (filter == Stack) {
            // Symmetric weights: the spot is symmetric.
            QCOMPARE(image.mirrored(true, false), image);
            QCOMPARE(image.mirrored(false, true), image);
            // This transform swaps x and y, so it shows that rows and columns are blurred alike.
            QCOMPARE(image.transformed(QTransform(0, 1, 1, 0, 0, 0)), image);
        }
    }

    // Edge pixels repeat outward: an opaque left half stays opaque up to the
    // left border, however wide the window.
    void stackBorderClamps()
    {
        QImage image(40, 12, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                image.setPixel(x, y, qRgba(0, 0, 255, 255));
        Blur::fastbluralpha(image, 8);
        for (int y = 0; y < 12; ++y) {
            // The window of pixel 0 ends at column 8, still opaque, and that of pixel 39 starts at
            // 31, already clear. Pixel 20 has 36 of the 81 weights on opaque columns, pixel 19 has
            // 45.
            QCOMPARE(image.pixel(0, y), qRgba(0, 0, 255, 255));
            QVERIFY(qAlpha(image.pixel(39, y)) == 0);
            QVERIFY(qAlpha(image.pixel(20, y)) > 0 && qAlpha(image.pixel(19, y)) < 255);
        }
    }

    // Any radius is safe: no table grows with it, the sums stay exact.
    void enormousRadius()
    {
        // The reference cannot serve here, as its ring of 2r + 1 samples would overflow int. Two
        // huge radii are compared with each other instead.
        QImage image = noise(13, 11, 5, true);
        QImage capped = image.copy();
        Blur::fastbluralpha(image, INT_MAX);
        Blur::fastbluralpha(capped, 1 << 26);
        QCOMPARE(image, capped);
        QVERIFY(premultipliedValid(image));
        Blur::expblur(image, INT_MAX, 16, 7);
        QVERIFY(premultipliedValid(image));
    }

    // The column pass reaches the bottom row like every other row.
    void expBlursBottomRow()
    {
        QImage image(8, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, 9, qRgba(255, 255, 255, 255));
        Blur::expblur(image, 2, 16, 7);
        for (int x = 0; x < 8; ++x) {
            // A bottom row left out of the column pass would still be 255, since the row pass does
            // not change a uniform row.
            QVERIFY(qAlpha(image.pixel(x, 9)) < 255);
            QVERIFY(qAlpha(image.pixel(x, 8)) > 0);
        }
    }
};

QTEST_APPLESS_MAIN(TestBlur)
#include "tst_blur.moc"
