#ifndef BENCHMAIN_H
#define BENCHMAIN_H

#include <QGuiApplication>

#include <benchmark/benchmark.h>

// Painting needs a GUI application; benchmarks run without a display unless
// QT_QPA_PLATFORM says otherwise.
inline int runGuiBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#endif
