// PNG encoding of 1080p frames: Qt's default writer against libpng settings,
// on line art and on painted frames. Each run encodes four frames of a kind;
// the table after the run gives time and size against Qt's writer.

#include "benchframes.h"
#include "benchmain.h"

#include <QBuffer>
#include <QImageWriter>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pngwriter.h"

namespace {

// The position here is the kind number that frames() and the first benchmark argument use. The
// text starts each "kind/candidate" label, and BM_Encode and Reporter must build that label alike
// because it keys both result maps.
const char* const kinds[] = {"lineart", "painted"};

// The set for a kind is made on first use and kept until the program ends, so each candidate
// encodes identical images and their sizes can be compared. The seed is fixed per kind: 11 for
// line art, 12 for painted.
const std::vector<QImage>& frames(int kind)
{
    static std::vector<QImage> sets[2];
    std::vector<QImage>& set = sets[kind];
    if (set.empty()) {
        QRandomGenerator random(11 + kind);
        for (int i = 0; i < 4; ++i)
            set.push_back(kind == 0 ? benchframes::lineArt(random) : benchframes::painted(random));
    }
    return set;
}

struct Candidate
{
    const char* name;
    int quality; // Qt's writer when >= -1 and no settings
    PngWriter::Settings settings;
    // This flag alone picks the writer in BM_Encode; quality is read only when it is set.
    bool qt;
};

// A row's index is the second benchmark argument. Names must stay unique, as they key the results,
// and Finalize looks up "qt-default" by name as the base of its ratios.
const Candidate candidates[] = {
    {"qt-default", -1, {}, true},
    {"qt-quality85", 85, {}, true},
    {"l1-none", 0, {1, PNG_FILTER_NONE, Z_DEFAULT_STRATEGY}, false},
    {"l1-sub", 0, {1, PNG_FILTER_SUB, Z_DEFAULT_STRATEGY}, false},
    {"l1-sub-rle", 0, {1, PNG_FILTER_SUB, Z_RLE}, false},
    {"l1-up", 0, {1, PNG_FILTER_UP, Z_DEFAULT_STRATEGY}, false},
    {"l1-up-rle", 0, {1, PNG_FILTER_UP, Z_RLE}, false},
    {"l1-none-rle", 0, {1, PNG_FILTER_NONE, Z_RLE}, false},
    {"l2-sub", 0, {2, PNG_FILTER_SUB, Z_DEFAULT_STRATEGY}, false},
    {"l3-sub-rle", 0, {3, PNG_FILTER_SUB, Z_RLE}, false},
    {"chosen", 0, {-1, 0, 0}, false},
    {"l1-adaptive", 0, {1, PNG_ALL_FILTERS, Z_DEFAULT_STRATEGY}, false},
    {"l1-paeth-rle", 0, {1, PNG_FILTER_PAETH, Z_RLE}, false},
    {"l1-avg-rle", 0, {1, PNG_FILTER_AVG, Z_RLE}, false},
    {"l1-paeth", 0, {1, PNG_FILTER_PAETH, Z_DEFAULT_STRATEGY}, false},
    {"l1-sub-filtered", 0, {1, PNG_FILTER_SUB, Z_FILTERED}, false},
    {"l2-none", 0, {2, PNG_FILTER_NONE, Z_DEFAULT_STRATEGY}, false},
    {"l1-none|sub", 0, {1, PNG_FILTER_NONE | PNG_FILTER_SUB, Z_DEFAULT_STRATEGY}, false},
    {"l1-none|avg", 0, {1, PNG_FILTER_NONE | PNG_FILTER_AVG, Z_DEFAULT_STRATEGY}, false},
    {"l1-none|sub-rle", 0, {1, PNG_FILTER_NONE | PNG_FILTER_SUB, Z_RLE}, false},
    {"l1-none|avg-rle", 0, {1, PNG_FILTER_NONE | PNG_FILTER_AVG, Z_RLE}, false},
    {"l1-sub|avg-rle", 0, {1, PNG_FILTER_SUB | PNG_FILTER_AVG, Z_RLE}, false},
};

// Bytes of one pass over a kind's four frames, by label. Repetitions overwrite the entry.
std::map<std::string, double> sizes;

void BM_Encode(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const Candidate& c = candidates[state.range(1)];
    const std::vector<QImage>& set = frames(kind);
    qint64 bytes = 0;
    for (auto _ : state) {
        // Restarting the sum keeps it at one pass, however many iterations the library runs.
        bytes = 0;
        for (const QImage& image : set) {
            QByteArray data;
            if (c.qt) {
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter writer(&buffer, "png");
                writer.setQuality(c.quality);
                writer.write(image);
            } else {
                // A negative level, as in "chosen", leaves the settings to the PngWriter overload
                // that takes only the image.
                data = c.settings.level < 0 ? PngWriter::encode(image) : PngWriter::encode(image, c.settings);
            }
            bytes += data.size();
        }
    }
    // Done after the timed loop, so it adds nothing to the measured time; only the first frame is
    // sampled.
    if (c.settings.level < 0)
        state.counters["flatness"] = PngWriter::flatness(set.front());
    state.SetLabel(std::string(kinds[kind]) + "/" + c.name);
    state.counters["KB/frame"] = double(bytes) / 1024.0 / double(set.size());
    sizes[std::string(kinds[kind]) + "/" + c.name] = double(bytes);
}

// Registers every kind with every candidate. The count comes from the array, so a new row is run
// without a change here.
void arguments(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 2; ++kind)
        for (int c = 0; c < int(sizeof candidates / sizeof candidates[0]); ++c)
            b->Args({kind, c});
}

// The repetitions are what produce the "median" aggregate that Reporter collects.
BENCHMARK(BM_Encode)->Apply(arguments)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

// The usual table, then per kind each median and size against Qt's default.
class Reporter : public benchmark::ConsoleReporter
{
public:
    // One iteration encodes four frames, so the median is divided by 4: 40 ms becomes 10 ms per
    // frame.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.report_label] = run.GetAdjustedRealTime() / 4.0;
    }
    // Speed-up is the base time over the candidate's, so 40 ms against 10 ms prints 4.00x, while
    // size is the candidate's over the base, so smaller is better. Dividing by 4096 covers four
    // frames and 1024 bytes per KB.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %12s %10s %12s %10s\n", "per frame", "ms (median)", "speed-up", "KB", "size");
        for (const char* kind : kinds) {
            const std::string base = std::string(kind) + "/qt-default";
            for (const Candidate& c : candidates) {
                const std::string name = std::string(kind) + "/" + c.name;
                std::printf("%-26s %12.2f %9.2fx %12.1f %9.3fx\n", name.c_str(), medians[name],
                            medians[base] / medians[name], sizes[name] / 4096.0, sizes[name] / sizes[base]);
            }
        }
    }

private:
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    // This must precede the application object, which picks its platform plugin on construction. A
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
