#pragma once

// Shared by the benchmarks of screens: a headless application like the tests', a screen host from
// the test support, and a main that reports each benchmark's median and fails when one misses its
// limit. "Screen filled" is the handler's work plus one rendered frame (a grab of the window, which
// polishes and draws the whole scene on the software back end, as a frame on screen would).
#include "support/ScreenHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace screenbench {

inline void RenderFrame(ScreenHost& host)
{
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(host.window.grabWindow());
}

// name -> limit in milliseconds for the median.
inline std::map<std::string, double>& Limits()
{
    static std::map<std::string, double> limits;
    return limits;
}

// A median against another benchmark's, measured in the same run: the ratio may be at most `limit`.
struct Ratio
{
    std::string name, baseline;
    double limit;
};
inline std::vector<Ratio>& Ratios()
{
    static std::vector<Ratio> ratios;
    return ratios;
}

class MedianReporter : public benchmark::ConsoleReporter
{
  public:
    MedianReporter() : benchmark::ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians; // milliseconds
};

inline int Main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZISHI_ASSETS"))
        qputenv("ZISHI_ASSETS", (QCoreApplication::applicationDirPath() + "/assets").toUtf8());
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int status = 0;
    for (const auto& [name, limit] : Limits()) {
        const auto it = reporter.medians.find(name);
        if (it == reporter.medians.end())
            continue;
        const bool ok = it->second <= limit;
        std::printf("%s: median %.2f ms (limit %.1f ms)%s\n", name.c_str(), it->second, limit, ok ? "" : " MISSED");
        if (!ok)
            status = 1;
    }
    for (const Ratio& ratio : Ratios()) {
        const auto it = reporter.medians.find(ratio.name);
        const auto base = reporter.medians.find(ratio.baseline);
        if (it == reporter.medians.end() || base == reporter.medians.end() || base->second <= 0)
            continue;
        const double value = it->second / base->second;
        const bool ok = value <= ratio.limit;
        std::printf("%s / %s: %.2f (limit %.1f)%s\n", ratio.name.c_str(), ratio.baseline.c_str(), value, ratio.limit,
                    ok ? "" : " MISSED");
        if (!ok)
            status = 1;
    }
    return status;
}

} // namespace screenbench
