// Bitmap frame hot paths against one plain scan-line pass over the same
// 2000 x 2000 frame. The machines are noisy: repetitions run interleaved, and
// the table at the end gives each median (and minimum) over the reference
// pass's, for both forms of the reference.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "bitmapimage.h"
#include "blur.h"

namespace {

const int kSide = 2000;

QImage makeFrame()
{
    // Soft, varied content: blur cost must not depend on it, and the reference
    // pass reads real data.
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kSide; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            line[x] = qPremultiply(qRgba(x & 255, y & 255, (x ^ y) & 255, (x + y) & 255));
    }
    return image;
}

// Reference: read every pixel once, row by row, decoding its four channels.
void BM_ReferencePass(benchmark::State& state)
{
    const QImage image = makeFrame();
    for (auto _ : state) {
        quint64 sum = 0;
        for (int y = 0, h = image.height(), w = image.width(); y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb p = line[x];
                sum += uint(qAlpha(p) + qRed(p) + qGreen(p) + qBlue(p));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// A lighter reference: the same pass adding whole 32-bit words.
void BM_ReferenceWords(benchmark::State& state)
{
    const QImage image = makeFrame();
    for (auto _ : state) {
        quint32 sum = 0;
        for (int y = 0, h = image.height(), w = image.width(); y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                sum += line[x];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ExpBlur(benchmark::State& state)
{
    QImage image = makeFrame();
    const int radius = int(state.range(0));
    for (auto _ : state) {
        Blur::expblur(image, radius, 16, 7);
        benchmark::ClobberMemory();
    }
}

void BM_StackBlur(benchmark::State& state)
{
    QImage image = makeFrame();
    const int radius = int(state.range(0));
    for (auto _ : state) {
        Blur::fastbluralpha(image, radius);
        benchmark::ClobberMemory();
    }
}

// The inside of a closed outline of about 2.5 million pixels, filled into the
// frame of the layer below (the bucket tool's case), growing allowed.
void BM_FloodFill(benchmark::State& state)
{
    BitmapImage target(nullptr, QRect(0, 0, kSide, kSide), QColor(0, 0, 0, 0));
    {
        QPainter painter(target.image);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawEllipse(QPoint(1000, 1000), 892, 892);
    }
    BitmapImage fill(nullptr, QRect(0, 0, kSide, kSide), QColor(0, 0, 0, 0));
    const QRgb colour = state.range(0) ? qRgba(40, 120, 200, 128) : qRgba(40, 120, 200, 255);
    for (auto _ : state) {
        BitmapImage::floodFill(&target, &fill, QPoint(1000, 1000), 0, colour, 100, true);
        benchmark::ClobberMemory();
    }
    int filled = 0;
    for (int y = 0; y < kSide; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(fill.image->constScanLine(y));
        for (int x = 0; x < kSide; ++x)
            filled += line[x] != 0;
    }
    state.counters["pixels"] = filled;
}

double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

#define TARVIK_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)
TARVIK_BENCH(BM_ReferencePass);
TARVIK_BENCH(BM_ReferenceWords);
TARVIK_BENCH(BM_ExpBlur)->Arg(2)->Arg(200);
TARVIK_BENCH(BM_StackBlur)->Arg(2)->Arg(200);
TARVIK_BENCH(BM_FloodFill)->ArgName("translucent")->Arg(0)->Arg(1);

// Prints the usual table, then every median over the reference medians.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.str()] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                minima[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double channels = medians["BM_ReferencePass"];
        const double words = medians["BM_ReferenceWords"];
        if (channels <= 0 || words <= 0)
            return;
        const double fastChannels = minima["BM_ReferencePass"];
        const double fastWords = minima["BM_ReferenceWords"];
        std::printf("\n%-30s %9s %9s %9s %9s %9s %9s\n", "", "median", "/ ref", "/ words", "min",
                    "/ ref", "/ words");
        for (const auto& m : medians) {
            const double least = minima[m.first];
            std::printf("%-30s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", m.first.c_str(), m.second,
                        m.second / channels, m.second / words, least,
                        fastChannels > 0 ? least / fastChannels : 0.0,
                        fastWords > 0 ? least / fastWords : 0.0);
        }
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> minima;
};

} // namespace

int main(int argc, char** argv)
{
    // Medians need repetitions; the command line may still override.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, &interleave[0]);
    args.insert(args.begin() + 1, &aggregates[0]);
    args.insert(args.begin() + 1, &repetitions[0]);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
