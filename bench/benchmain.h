#ifndef BENCHMAIN_H
#define BENCHMAIN_H

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <string>
#include <vector>

inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Drops the program's debug lines (a save or an export writes many), keeping
// warnings and errors.
inline void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Benchmarks run without a display unless QT_QPA_PLATFORM says otherwise.
inline void offscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Painting needs a GUI application.
inline int runGuiBenchmarks(int argc, char** argv)
{
    offscreenUnlessSet();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

// The same with widgets, for the Editor, the canvas and the docks.
inline int runWidgetBenchmarks(int argc, char** argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tarvik);
    return runBenchmarks(argc, argv);
}

// A message handler that drops every message (the canvas's debug lines).
inline void dropMessages(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Shows `window` at `size` and waits (up to 10 s) until it is exposed and
// `inner` has `innerSize`.
inline void showExposed(QWidget& window, QSize size, const QWidget* inner, QSize innerSize)
{
    window.resize(size);
    window.show();
    for (int i = 0; i < 1000 && !(window.windowHandle() && window.windowHandle()->isExposed()
                                   && inner->size() == innerSize); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Times each iteration's section on its own and reports the median and the
// 99th percentile (microseconds) beside the benchmark's mean.
class Percentiles
{
public:
    void start() { begin = std::chrono::steady_clock::now(); }
    void stop()
    {
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    // `prefix` tells several sets of one benchmark apart.
    void report(benchmark::State& state, const std::string& prefix = std::string())
    {
        if (samples.empty())
            return;
        std::sort(samples.begin(), samples.end());
        state.counters[prefix + "p50_us"] = samples[samples.size() / 2];
        state.counters[prefix + "p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }

private:
    std::chrono::steady_clock::time_point begin;
    std::vector<double> samples;
};

#endif
