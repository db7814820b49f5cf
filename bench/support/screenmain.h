#pragma once

// The main of a benchmark that runs a screen's path (a progress window, a
// control's host loop): an application with widgets, on the offscreen
// platform unless QT_QPA_PLATFORM names another.

#include <QApplication>
#include <benchmark/benchmark.h>

namespace benchsupport {

inline int runWithWidgets(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
