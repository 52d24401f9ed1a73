// The tutorial's guide mask while its hole animates, under the software back end (where it must
// hold 60 frames a second without shader effects), on the 1080 × 1920 design shown at the desktop
// window's scale (432 × 768) and at full size:
//   BM_MaskPaint  what the painted item's node does each frame: clear its texture, paint the mask;
//   BM_MaskFrame  a whole frame of a window that holds only the mask (paint plus compositing).
// Limit: the median paint takes at most a quarter of a 16 ms frame (4 ms) at either size.
#include "engine/FrameClock.h"
#include "tutorial/Guide.h"
#include "tutorial/GuideMask.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int DesignWidth = 1080;
constexpr int DesignHeight = 1920;
constexpr double LimitMs = 4.0;

// The design scaled into a window of `width`, with the guide over it and two targets to close in
// on: a wide bottom button and a small one near the top.
class Scene
{
  public:
    explicit Scene(int width)
    {
        const int height = width * DesignHeight / DesignWidth;
        m_Window.resize(width, height);
        m_Window.setColor(QColor(0xF7, 0xF3, 0xEA));
        auto* stage = new QQuickItem(m_Window.contentItem());
        stage->setSize(QSizeF(DesignWidth, DesignHeight));
        stage->setTransformOrigin(QQuickItem::TopLeft);
        stage->setScale(double(width) / DesignWidth);
        m_Targets[0] = Target(stage, QRectF(96, 1500, 888, 165));
        m_Targets[1] = Target(stage, QRectF(800, 240, 132, 132));
        m_Guide = new Guide(stage);
        m_Guide->setSize(QSizeF(DesignWidth, DesignHeight));
        m_Window.show();
    }

    // One frame of the tutorial's rhythm: close in on a target for 1.5 s, re-open for 0.5 s, next target.
    void NextFrame()
    {
        const int phase = m_Frame++ % 120;
        if (phase == 0)
            m_Guide->SetNextTarget(m_Targets[(m_Frame / 120) % 2], false, {});
        else if (phase == 90)
            m_Guide->CancelFocus();
        engine::FrameClock::Instance()->StepForTest(1.0f / 60);
    }

    QQuickWindow& Window() { return m_Window; }
    GuideMask* Mask() const { return m_Guide->Mask(); }

  private:
    static QQuickItem* Target(QQuickItem* stage, QRectF rect)
    {
        auto* item = new QQuickItem(stage);
        item->setPosition(rect.topLeft());
        item->setSize(rect.size());
        return item;
    }

    QQuickWindow m_Window;
    Guide* m_Guide = nullptr;
    QQuickItem* m_Targets[2] = {};
    int m_Frame = 0;
};

void BM_MaskPaint(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    GuideMask* mask = scene.Mask();
    scene.NextFrame();
    QImage texture(mask->textureSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        scene.NextFrame();
        state.ResumeTiming();
        QPainter painter(&texture);
        painter.scale(double(texture.width()) / DesignWidth, double(texture.height()) / DesignHeight);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRectF(0, 0, DesignWidth, DesignHeight), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        mask->paint(&painter);
        painter.end();
        benchmark::DoNotOptimize(texture.constBits());
    }
    state.counters["texture_px"] = double(texture.width()) * texture.height();
}

void BM_MaskFrame(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.NextFrame();
        state.ResumeTiming();
        const QImage frame = scene.Window().grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

constexpr int Repetitions = 9;
BENCHMARK(BM_MaskPaint)
    ->Arg(432)
    ->Arg(1080)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3);
BENCHMARK(BM_MaskFrame)
    ->Arg(432)
    ->Arg(1080)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3);

// Keeps the console output and notes each benchmark's median, in milliseconds.
class MedianReporter : public benchmark::ConsoleReporter
{
  public:
    MedianReporter() : benchmark::ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool withinLimit = true;
    for (const char* size : {"432", "1080"}) {
        const auto paint = reporter.medians.find(std::string("BM_MaskPaint/") + size);
        const auto frame = reporter.medians.find(std::string("BM_MaskFrame/") + size);
        if (paint == reporter.medians.end())
            continue; // filtered out
        std::printf("guide mask, %s px wide, median: paint %.2f ms", size, paint->second);
        if (frame != reporter.medians.end())
            std::printf(", whole frame %.2f ms", frame->second);
        std::printf(" (paint limit %.1f ms)\n", LimitMs);
        withinLimit = withinLimit && paint->second <= LimitMs;
    }
    return withinLimit ? 0 : 1;
}
