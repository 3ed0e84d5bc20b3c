#include "blur.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "cpufeatures.h"

#ifdef TARVIK_X86_AVX2
#define TARVIK_BLUR_AVX2 1
#include <immintrin.h>
#endif

// Both filters work on "lines" of lanes: a lane is one byte (one channel of
// one pixel), and every filter step treats all lanes of a line alike. The
// vertical passes sweep the image rows (lanes = the row's bytes) from top to
// bottom with one state per lane, so memory is read in order. The horizontal
// passes transpose bands of kBand rows into a small tile whose lines are the
// image columns, and sweep that the same way. The vector kernels take the
// lanes they can in whole blocks; the plain loops finish the rest (and do
// everything on processors without AVX2), computing exactly the same values.

namespace {

const int kBand = 8;             // rows per horizontal band
const int kTileLanes = kBand * 4; // bytes per tile line
const int kStrip = 1024;          // lanes per strip of the vertical stack pass

#ifdef TARVIK_BLUR_AVX2
// Transposes eight vectors of eight 32-bit words in place.
__attribute__((target("avx2"))) inline void transpose8(__m256i* v)
{
    __m256i t[8], u[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(v[i], v[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(v[i], v[i + 1]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
        v[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        v[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

// Columns [0, result) of eight rows to or from tile lines of eight words.
__attribute__((target("avx2"))) int gatherBandAvx2(const uint32_t* const* rows, int w,
                                                   uint32_t* tile)
{
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        __m256i v[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            v[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[j] + x));
        transpose8(v);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(tile + size_t(x + k) * kBand), v[k]);
    }
    return x;
}

__attribute__((target("avx2"))) int scatterBandAvx2(const uint32_t* tile, int w,
                                                    uint32_t* const* rows)
{
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        __m256i v[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tile + size_t(x + k) * kBand));
        transpose8(v);
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[j] + x), v[j]);
    }
    return x;
}
#endif

// The band of rows y0 .. y0 + kBand - 1 (rows past the image read as 0) as
// w tile lines of kBand pixels, and back.
void loadBand(const QImage& image, int y0, uint32_t* tile, const uint32_t* zeros, bool vector)
{
    static_assert(kBand == 8, "the band transposes take eight rows");
    const int w = image.width();
    const uint32_t* rows[kBand];
    for (int j = 0; j < kBand; ++j)
        rows[j] = y0 + j < image.height()
                      ? reinterpret_cast<const uint32_t*>(image.constScanLine(y0 + j))
                      : zeros;
    int x = 0;
#ifdef TARVIK_BLUR_AVX2
    if (vector)
        x = gatherBandAvx2(rows, w, tile);
#endif
    Q_UNUSED(vector);
    for (; x < w; ++x)
        for (int j = 0; j < kBand; ++j)
            tile[size_t(x) * kBand + size_t(j)] = rows[j][x];
}

// Rows past `rows` go to `spare`, a row that nobody reads.
template <typename RowAt>
void storeBand(const uint32_t* tile, int y0, int rows, int w, RowAt rowAt, uint32_t* spare,
               bool vector)
{
    uint32_t* targets[kBand];
    for (int j = 0; j < kBand; ++j)
        targets[j] = j < rows ? rowAt(y0 + j) : spare;
    int x = 0;
#ifdef TARVIK_BLUR_AVX2
    if (vector)
        x = scatterBandAvx2(tile, w, targets);
#endif
    Q_UNUSED(vector);
    for (; x < w; ++x)
        for (int j = 0; j < kBand; ++j)
            targets[j][x] = tile[size_t(x) * kBand + size_t(j)];
}

// ---------------------------------------------------------------------------
// Exponential blur

struct ExpFilter
{
    int alpha;
    int aprec;
    int zprec;
};

// blurinner on lanes [from, to) of a line: the state moves towards the input
// by alpha / 2^aprec; the byte becomes the state's integer part. Both shifts
// round towards minus infinity. (64-bit products equal the 32-bit ones of the
// filter wherever those do not overflow.)
template <typename State>
void blurinner(uchar* line, State* z, int from, int to, const ExpFilter& f)
{
    for (int i = from; i < to; ++i) {
        const int64_t input = int64_t(line[i]) << f.zprec;
        z[i] = State(z[i] + ((int64_t(f.alpha) * (input - z[i])) >> f.aprec));
        line[i] = uchar(z[i] >> f.zprec);
    }
}

template <typename State>
void startStates(const uchar* line, State* z, int n, int zprec)
{
    for (int i = 0; i < n; ++i)
        z[i] = State(int(line[i]) << zprec);
}

#ifdef TARVIK_BLUR_AVX2
// The step on 16-bit states, valid for aprec <= 16 and zprec <= 7: states
// stay within 0..32640, and (alpha * d) >> aprec is the high half of the
// product of d and alpha << (16 - aprec) read as a signed 16-bit number, plus
// d when that factor does not fit one (the wrap-around took 2^16 * d off).
struct ExpVector
{
    __m256i a;     // the factor as a signed 16-bit number
    __m256i keep;  // all ones when d must be added back
    __m128i shift; // zprec
};

__attribute__((target("avx2"))) inline ExpVector expVector(const ExpFilter& f)
{
    const int factor = f.alpha << (16 - f.aprec);
    const bool wraps = factor >= 32768;
    return {_mm256_set1_epi16(int16_t(wraps ? factor - 65536 : factor)),
            _mm256_set1_epi16(wraps ? -1 : 0), _mm_cvtsi32_si128(f.zprec)};
}

__attribute__((target("avx2"), always_inline)) inline void expWiden(const uchar* p, __m128i shift,
                                                                    __m256i& lo, __m256i& hi)
{
    lo = _mm256_sll_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), shift);
    hi = _mm256_sll_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))), shift);
}

__attribute__((target("avx2"), always_inline)) inline void expStep32(uchar* p, const ExpVector& v,
                                                                     __m256i& zlo, __m256i& zhi)
{
    __m256i lo, hi;
    expWiden(p, v.shift, lo, hi);
    const __m256i dlo = _mm256_sub_epi16(lo, zlo);
    const __m256i dhi = _mm256_sub_epi16(hi, zhi);
    zlo = _mm256_add_epi16(zlo, _mm256_add_epi16(_mm256_mulhi_epi16(dlo, v.a),
                                                 _mm256_and_si256(dlo, v.keep)));
    zhi = _mm256_add_epi16(zhi, _mm256_add_epi16(_mm256_mulhi_epi16(dhi, v.a),
                                                 _mm256_and_si256(dhi, v.keep)));
    const __m256i packed =
        _mm256_packus_epi16(_mm256_srl_epi16(zlo, v.shift), _mm256_srl_epi16(zhi, v.shift));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(packed, 0xD8));
}

// A band tile's row pass: forward over lines 1..count-1 from line 0's state,
// then backward over count-2..0, all 32 lanes with their states in registers.
__attribute__((target("avx2"))) void expTileAvx2(uchar* tile, int count, const ExpFilter& f)
{
    static_assert(kTileLanes == 32, "one tile line is one vector of bytes");
    const ExpVector v = expVector(f);
    __m256i zlo, zhi;
    expWiden(tile, v.shift, zlo, zhi);
    for (int x = 1; x < count; ++x)
        expStep32(tile + size_t(x) * kTileLanes, v, zlo, zhi);
    for (int x = count - 2; x >= 0; --x)
        expStep32(tile + size_t(x) * kTileLanes, v, zlo, zhi);
}

// blurinner on 16-bit states, 32 lanes at a time; returns the lanes done.
__attribute__((target("avx2"))) int blurinnerAvx2(uchar* line, int16_t* z, int n,
                                                  const ExpFilter& f)
{
    const ExpVector v = expVector(f);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i zlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + i));
        __m256i zhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + i + 16));
        expStep32(line + i, v, zlo, zhi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + i), zlo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + i + 16), zhi);
    }
    return i;
}
#endif

template <typename State>
void expStep(uchar* line, State* z, int n, const ExpFilter& f, bool vector)
{
    int done = 0;
#ifdef TARVIK_BLUR_AVX2
    if constexpr (sizeof(State) == 2) {
        if (vector)
            done = blurinnerAvx2(line, z, n, f);
    }
#endif
    Q_UNUSED(vector);
    blurinner(line, z, done, n, f);
}

// Rows forward from their first pixel and back from their second-last; then
// columns forward from row 0 down to the last row and back up from the
// second-last. The column pass's forward sweep follows each band's row pass
// while the band is still in the cache.
template <typename State>
void expblurWith(QImage& image, const ExpFilter& f, bool vector)
{
    const int w = image.width();
    const int h = image.height();
    const int n = 4 * w;
    std::unique_ptr<uint32_t[]> tile(new (std::nothrow) uint32_t[size_t(w) * kBand]);
    std::unique_ptr<State[]> rowStates(new (std::nothrow) State[kTileLanes]);
    std::unique_ptr<State[]> columnStates(new (std::nothrow) State[size_t(n)]);
    std::unique_ptr<uint32_t[]> zeros(new (std::nothrow) uint32_t[size_t(w)]());
    std::unique_ptr<uint32_t[]> spare(new (std::nothrow) uint32_t[size_t(w)]);
    if (!tile || !rowStates || !columnStates || !zeros || !spare)
        return; // no memory: the image stays as it was
    uchar* lines = reinterpret_cast<uchar*>(tile.get());

    for (int y0 = 0; y0 < h; y0 += kBand) {
        loadBand(image, y0, tile.get(), zeros.get(), vector);
        bool tileDone = false;
#ifdef TARVIK_BLUR_AVX2
        if constexpr (sizeof(State) == 2) {
            if (vector) {
                expTileAvx2(lines, w, f);
                tileDone = true;
            }
        }
#endif
        if (!tileDone) {
            startStates(lines, rowStates.get(), kTileLanes, f.zprec);
            for (int x = 1; x < w; ++x)
                expStep(lines + size_t(x) * kTileLanes, rowStates.get(), kTileLanes, f, vector);
            for (int x = w - 2; x >= 0; --x)
                expStep(lines + size_t(x) * kTileLanes, rowStates.get(), kTileLanes, f, vector);
        }
        const int rows = std::min(kBand, h - y0);
        storeBand(
            tile.get(), y0, rows, w,
            [&](int y) { return reinterpret_cast<uint32_t*>(image.scanLine(y)); }, spare.get(),
            vector);

        for (int y = y0; y < y0 + rows; ++y) {
            if (y == 0)
                startStates(image.constScanLine(0), columnStates.get(), n, f.zprec);
            else
                expStep(image.scanLine(y), columnStates.get(), n, f, vector);
        }
    }
    for (int y = h - 2; y >= 0; --y)
        expStep(image.scanLine(y), columnStates.get(), n, f, vector);
}

// ---------------------------------------------------------------------------
// Stack blur

// floor(k / d) for 0 <= k < limit by one multiplication: with 2^shift at
// least limit * d, the reciprocal rounded up errs by less than 1 / d. `exact`
// when the factor fits 32 bits (the vector kernel needs that); otherwise a
// plain division.
struct Divider
{
    Divider(uint64_t d, uint64_t limit) : d(d)
    {
        // At least 32: the vector kernel takes the odd lanes' quotients from
        // the high words.
        shift = 32;
        while (shift < 63 && (uint64_t(1) << shift) / d < limit)
            ++shift;
        const uint64_t m = ((uint64_t(1) << shift) + d - 1) / d;
        exact = shift < 63 && m <= UINT32_MAX && limit <= (uint64_t(1) << 31);
        factor = exact ? m : 0;
    }
    uint32_t operator()(uint64_t k) const
    {
        return exact ? uint32_t((k * factor) >> shift) : uint32_t(k / d);
    }

    uint64_t d;
    uint64_t factor = 0;
    int shift = 0;
    bool exact = false;
};

// Per-lane state of one sweep: S, the weighted window sum, and T = I - O,
// the in-sum less the out-sum. One step is, per lane, with the samples
// leaving (offset -r), entering (offset r + 1) and next (offset 1):
//   output = S / (r + 1)^2;  S += T + entering;  T += entering + leaving - 2 next,
// which is the out-sum / in-sum bookkeeping folded together.
template <typename Sum>
struct StackLanes
{
    Sum* s;
    Sum* t;
};

template <typename Sum>
void stackStep(const uchar* leaving, const uchar* entering, const uchar* next, uchar* out,
               StackLanes<Sum> lanes, int from, int to, const Divider& div)
{
    for (int i = from; i < to; ++i) {
        out[i] = uchar(div(uint64_t(lanes.s[i])) & 0xff);
        lanes.s[i] += lanes.t[i] + entering[i];
        lanes.t[i] += Sum(entering[i]) + leaving[i] - 2 * Sum(next[i]);
    }
}

template <typename Sum>
void stackAccumulate(const uchar* line, Sum* prefix, Sum* s, int from, int to)
{
    for (int i = from; i < to; ++i) {
        prefix[i] += line[i];
        s[i] += prefix[i];
    }
}

#ifdef TARVIK_BLUR_AVX2
__attribute__((target("avx2"))) inline __m256i load8(const uchar* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// floor(k / d) in eight lanes: two 32 x 32-bit products. The odd lanes'
// quotients land in their high words by shifting 32 less.
__attribute__((target("avx2"))) inline __m256i divide8(__m256i k, __m256i factor, __m128i shift,
                                                       __m128i shiftOdd)
{
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(k, factor), shift);
    const __m256i odd =
        _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(k, 32), factor), shiftOdd);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

struct StackVector
{
    __m256i factor;
    __m128i shift;    // for the even lanes
    __m128i shiftOdd; // 32 less, for the odd lanes
};

__attribute__((target("avx2"))) inline StackVector stackVector(const Divider& div)
{
    return {_mm256_set1_epi64x(int64_t(div.factor)), _mm_cvtsi32_si128(div.shift),
            _mm_cvtsi32_si128(div.shift - 32)};
}

// stackStep on 16 lanes whose states are s0, s1 (S) and t0, t1 (T).
__attribute__((target("avx2"), always_inline)) inline void
stackStep16(const uchar* leaving, const uchar* entering, const uchar* next, uchar* out,
            __m256i& s0, __m256i& s1, __m256i& t0, __m256i& t1, const StackVector& v)
{
    const __m256i q0 = divide8(s0, v.factor, v.shift, v.shiftOdd);
    const __m256i q1 = divide8(s1, v.factor, v.shift, v.shiftOdd);
    const __m256i e0 = load8(entering), e1 = load8(entering + 8);
    const __m256i l0 = load8(leaving), l1 = load8(leaving + 8);
    const __m256i c0 = load8(next), c1 = load8(next + 8);
    s0 = _mm256_add_epi32(s0, _mm256_add_epi32(t0, e0));
    s1 = _mm256_add_epi32(s1, _mm256_add_epi32(t1, e1));
    t0 = _mm256_add_epi32(t0, _mm256_add_epi32(_mm256_sub_epi32(e0, c0), _mm256_sub_epi32(l0, c0)));
    t1 = _mm256_add_epi32(t1, _mm256_add_epi32(_mm256_sub_epi32(e1, c1), _mm256_sub_epi32(l1, c1)));
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(q0, q1), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm256_castsi256_si128(words),
                                      _mm256_extracti128_si256(words, 1)));
}

// The sweep of 16 lanes through all `count` lines, states in registers: for
// the short lines of a band tile.
__attribute__((target("avx2"))) void stackBlockAvx2(const uchar* in, size_t inStride, uchar* out,
                                                    size_t outStride, int count, int r,
                                                    const int32_t* s, const int32_t* t,
                                                    const Divider& div)
{
    const StackVector v = stackVector(div);
    __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 8));
    __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 8));
    // Lines leaving (offset -r), entering (r + 1) and next (1), clamped.
    const uchar* leaving = in;
    const uchar* entering = in + size_t(std::min<int64_t>(int64_t(r) + 1, count - 1)) * inStride;
    const uchar* next = in + size_t(std::min(1, count - 1)) * inStride;
    const int64_t enteringMoves = int64_t(count) - 2 - r; // while j is below this
    for (int j = 0; j < count; ++j) {
        stackStep16(leaving, entering, next, out + size_t(j) * outStride, s0, s1, t0, t1, v);
        if (j >= r)
            leaving += inStride;
        if (j < enteringMoves)
            entering += inStride;
        if (j + 1 < count - 1)
            next += inStride;
    }
}

// One step of lanes [0, result) of a long line, states in memory.
__attribute__((target("avx2"))) int stackStepAvx2(const uchar* leaving, const uchar* entering,
                                                  const uchar* next, uchar* out,
                                                  StackLanes<int32_t> lanes, int n,
                                                  const Divider& div)
{
    const StackVector v = stackVector(div);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i* s = reinterpret_cast<__m256i*>(lanes.s + i);
        __m256i* t = reinterpret_cast<__m256i*>(lanes.t + i);
        __m256i s0 = _mm256_loadu_si256(s), s1 = _mm256_loadu_si256(s + 1);
        __m256i t0 = _mm256_loadu_si256(t), t1 = _mm256_loadu_si256(t + 1);
        stackStep16(leaving + i, entering + i, next + i, out + i, s0, s1, t0, t1, v);
        _mm256_storeu_si256(s, s0);
        _mm256_storeu_si256(s + 1, s1);
        _mm256_storeu_si256(t, t0);
        _mm256_storeu_si256(t + 1, t1);
    }
    return i;
}

__attribute__((target("avx2"))) int stackAccumulateAvx2(const uchar* line, int32_t* prefix,
                                                         int32_t* s, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + i));
        p = _mm256_add_epi32(p, load8(line + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + i), p);
        const __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + i), _mm256_add_epi32(sum, p));
    }
    return i;
}
#endif

// The states of lanes [0, n) at position 0 of lines 0 .. count - 1, where
// line(j) reads line j (only lines up to min(r, count - 1) are read). Edges
// clamp: the left half of the window (offsets -r..0) is all line 0; on the
// right the weights r, r - 1, ... 1 are running sums of running sums, and
// past the last line the samples repeat it.
template <typename Sum, typename Line>
void stackStart(Line line, int count, int n, int r, StackLanes<Sum> lanes, bool vector)
{
    Sum* prefix = lanes.t; // the in-sum while starting
    std::fill(lanes.s, lanes.s + n, Sum(0));
    std::fill(prefix, prefix + n, Sum(0));
    const int direct = std::min(r, count - 1);
    for (int j = 1; j <= direct; ++j) {
        int done = 0;
#ifdef TARVIK_BLUR_AVX2
        if constexpr (sizeof(Sum) == 4) {
            if (vector)
                done = stackAccumulateAvx2(line(j), prefix, lanes.s, n);
        }
#endif
        stackAccumulate(line(j), prefix, lanes.s, done, n);
    }
    Q_UNUSED(vector);
    const int64_t repeats = int64_t(r) - direct;
    const int64_t leftWeight = (int64_t(r) + 1) * (int64_t(r) + 2) / 2;
    const uchar* first = line(0);
    const uchar* last = line(direct);
    for (int i = 0; i < n; ++i) {
        int64_t s = int64_t(lanes.s[i]) + int64_t(first[i]) * leftWeight;
        int64_t sum = prefix[i];
        if (repeats > 0) {
            s += repeats * sum + int64_t(last[i]) * repeats * (repeats + 1) / 2;
            sum += repeats * int64_t(last[i]);
        }
        lanes.s[i] = Sum(s);
        lanes.t[i] = Sum(sum - (int64_t(r) + 1) * first[i]);
    }
}

// Output line j of a sweep whose lines are read by line(k).
template <typename Sum, typename Line>
void stackOutput(Line line, int j, int count, uchar* out, int n, int r, const Divider& div,
                 StackLanes<Sum> lanes, bool vector)
{
    const uchar* leaving = line(std::max(j - r, 0));
    const uchar* entering = line(int(std::min<int64_t>(int64_t(j) + r + 1, count - 1)));
    const uchar* next = line(std::min(j + 1, count - 1));
    int done = 0;
#ifdef TARVIK_BLUR_AVX2
    if constexpr (sizeof(Sum) == 4) {
        if (vector)
            done = stackStepAvx2(leaving, entering, next, out, lanes, n, div);
    }
#endif
    Q_UNUSED(vector);
    stackStep(leaving, entering, next, out, lanes, done, n, div);
}

// The horizontal pass of one band tile: w lines of kTileLanes lanes.
template <typename Sum>
void stackTile(const uchar* in, uchar* out, int w, int r, const Divider& div,
               StackLanes<Sum> lanes, bool vector)
{
    auto line = [&](int j) { return in + size_t(j) * kTileLanes; };
    stackStart<Sum>(line, w, kTileLanes, r, lanes, vector);
#ifdef TARVIK_BLUR_AVX2
    if constexpr (sizeof(Sum) == 4) {
        if (vector) {
            for (int a = 0; a < kTileLanes; a += 16)
                stackBlockAvx2(in + a, kTileLanes, out + a, kTileLanes, w, r, lanes.s + a,
                               lanes.t + a, div);
            return;
        }
    }
#endif
    for (int j = 0; j < w; ++j)
        stackOutput<Sum>(line, j, w, out + size_t(j) * kTileLanes, kTileLanes, r, div, lanes,
                         vector);
}

// The horizontal pass goes band by band into a ring of rows, and the
// vertical pass follows it as soon as the rows its window needs are there:
// scratch memory stays a few rows deep (2r + 2 + a band, at most the image).
template <typename Sum>
void stackblurWith(QImage& image, int r, const Divider& div, bool vector)
{
    const int w = image.width();
    const int h = image.height();
    const int n = 4 * w;
    const int ringRows = int(std::min<int64_t>(2 * int64_t(r) + 2 + kBand, h));
    std::unique_ptr<uint32_t[]> ring(new (std::nothrow) uint32_t[size_t(w) * size_t(ringRows)]);
    std::unique_ptr<uint32_t[]> tileIn(new (std::nothrow) uint32_t[size_t(w) * kBand]);
    std::unique_ptr<uint32_t[]> tileOut(new (std::nothrow) uint32_t[size_t(w) * kBand]);
    std::unique_ptr<Sum[]> tileSums(new (std::nothrow) Sum[2 * kTileLanes]);
    std::unique_ptr<Sum[]> s(new (std::nothrow) Sum[size_t(n)]);
    std::unique_ptr<Sum[]> t(new (std::nothrow) Sum[size_t(n)]);
    std::unique_ptr<uint32_t[]> zeros(new (std::nothrow) uint32_t[size_t(w)]());
    std::unique_ptr<uint32_t[]> spare(new (std::nothrow) uint32_t[size_t(w)]);
    if (!ring || !tileIn || !tileOut || !tileSums || !s || !t || !zeros || !spare)
        return; // no memory: the image stays as it was
    const StackLanes<Sum> tileLanes{tileSums.get(), tileSums.get() + kTileLanes};
    const StackLanes<Sum> lanes{s.get(), t.get()};
    auto ringRow = [&](int y) { return ring.get() + size_t(y % ringRows) * size_t(w); };
    auto rowBytes = [&](int y) { return reinterpret_cast<const uchar*>(ringRow(y)); };

    const int startRows = std::min(r, h - 1) + 1; // rows the vertical start reads
    bool started = false;
    int y = 0; // next output row
    for (int y0 = 0; y0 < h; y0 += kBand) {
        loadBand(image, y0, tileIn.get(), zeros.get(), vector);
        stackTile<Sum>(reinterpret_cast<const uchar*>(tileIn.get()),
                       reinterpret_cast<uchar*>(tileOut.get()), w, r, div, tileLanes, vector);
        const int produced = std::min(y0 + kBand, h);
        storeBand(tileOut.get(), y0, produced - y0, w, ringRow, spare.get(), vector);

        if (!started && produced >= startRows) {
            stackStart<Sum>(rowBytes, h, n, r, lanes, vector);
            started = true;
        }
        if (!started)
            continue;
        // The rows whose windows are complete, in strips of columns whose
        // states stay in the first-level cache.
        int ready = y;
        while (ready < h && std::min<int64_t>(int64_t(ready) + r + 1, h - 1) < produced)
            ++ready;
        for (int a = 0; a < n; a += kStrip) {
            const int lanesHere = std::min(kStrip, n - a);
            const StackLanes<Sum> strip{lanes.s + a, lanes.t + a};
            auto stripBytes = [&](int row) { return rowBytes(row) + a; };
            for (int row = y; row < ready; ++row)
                stackOutput<Sum>(stripBytes, row, h, image.scanLine(row) + a, lanesHere, r, div,
                                 strip, vector);
        }
        y = ready;
    }
}

} // namespace

void Blur::expblur(QImage& image, int radius, int alphaPrecision, int statePrecision)
{
    if (radius <= 0 || image.isNull() || image.depth() != 32)
        return;
    // Shifts outside these ranges mean nothing for 8-bit channels.
    if (alphaPrecision < 0 || alphaPrecision > 30 || statePrecision < 0 || statePrecision > 23)
        return;
    const float x = float(-2.3 / (radius + 1.0));
    const ExpFilter f{int(float(1 << alphaPrecision) * (1.0f - std::exp(x))), alphaPrecision,
                      statePrecision};
    if (alphaPrecision <= 16 && statePrecision <= 7)
        expblurWith<int16_t>(image, f, haveAvx2());
    else
        expblurWith<int32_t>(image, f, false);
}

void Blur::fastbluralpha(QImage& image, int radius)
{
    if (radius < 1 || image.isNull() || image.depth() != 32)
        return;
    // Beyond this the window sums would not fit 64 bits; the weights are
    // flat over any image long before.
    radius = std::min(radius, 1 << 26);
    // The window sums reach 255 (r + 1)^2; averages come by multiplication
    // (no division table), exactly as floor(sum / (r + 1)^2).
    const uint64_t weights = (uint64_t(radius) + 1) * (uint64_t(radius) + 1);
    const Divider div(weights, 256 * weights);
    if (255 * weights <= uint64_t(INT32_MAX) && div.exact)
        stackblurWith<int32_t>(image, radius, div, haveAvx2());
    else
        stackblurWith<int64_t>(image, radius, div, false);
}
