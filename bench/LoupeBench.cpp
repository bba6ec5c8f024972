// The loupe's compressed preview of a 2048 x 2048 picture beside the
// compressor alone on the same picture in the same run, so that the
// preview's overhead (decoding the blocks as Texmill reads them, PSNR and SSIM)
// reads as a ratio on a loaded machine. The last benchmark runs the preview
// from the loupe window itself and reports the longest the window's
// event loop went without turning while the compressor worked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/PictureCompare.h"
#include "nvdxt/Compressor.h"
#include "ui/LoupeWindow.h"
#include "util/ByteSink.h"
#include "workspace/CompressedPreview.h"

namespace {

using namespace texmill;

constexpr int kSide = 2048;

// Gradients, rings and noise: content with something for every block.
const std::vector<std::uint8_t>& picture() {
    static const std::vector<std::uint8_t> made = [] {
        std::vector<std::uint8_t> rgba(std::size_t(kSide) * kSide * 4);
        std::uint32_t noise = 2024;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const double r = std::hypot(x - kSide / 2.0, y - kSide / 3.0);
                std::uint8_t* p = &rgba[(std::size_t(y) * kSide + x) * 4];
                p[0] = std::uint8_t(x / 8);
                p[1] = std::uint8_t(127.5 + 127.5 * std::sin(r / 30.0));
                p[2] = std::uint8_t((y / 8 + (noise >> 27)) & 0xFF);
                p[3] = 255;
            }
        }
        return rgba;
    }();
    return made;
}

void CompressorAlone(benchmark::State& state) {
    for (auto _ : state) {
        dxt::RgbaImage input(kSide, kSide);
        input.rgba = picture();
        MemorySink sink;
        dxt::CompressPicture(std::move(input), dxt::EncodeOptions{}, dxt::kEncodeThreads, sink);
        benchmark::DoNotOptimize(sink.bytes().data());
    }
}
BENCHMARK(CompressorAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void CompressedPreviewWhole(benchmark::State& state) {
    double psnr = 0;
    for (auto _ : state) {
        const CompressedPreview preview = MakeCompressedPreview({kSide, kSide, picture()}, false);
        psnr = preview.distance.psnrRgb.value_or(0);
    }
    state.counters["psnr_db"] = psnr;
}
BENCHMARK(CompressedPreviewWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The measures alone, to show where the overhead goes.
void PreviewMeasures(benchmark::State& state) {
    std::vector<std::uint8_t> other = picture();
    for (std::size_t i = 0; i < other.size(); i += 7) {
        other[i] ^= 3;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ComparePictures({kSide, kSide, picture()}, {kSide, kSide, other}, false));
    }
}
BENCHMARK(PreviewMeasures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The longest gap between 5-ms ticks of the window's event loop over
// `seconds` with nothing running: the machine's own share of the gap.
void IdleWindow(benchmark::State& state) {
    double longestGapMs = 0;
    for (auto _ : state) {
        LoupeWindow window(std::make_unique<PictureLevels>(kSide, kSide, false, picture()),
                           QStringLiteral("bench"));
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start();
        QTest::qWait(3000);
    }
    state.counters["longest_event_gap_ms"] = longestGapMs;
}
BENCHMARK(IdleWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void PreviewFromTheWindow(benchmark::State& state) {
    double longestGapMs = 0;
    for (auto _ : state) {
        LoupeWindow window(std::make_unique<PictureLevels>(kSide, kSide, false, picture()),
                           QStringLiteral("bench"));
        QSignalSpy finished(&window, &LoupeWindow::previewFinished);
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start();
        window.setCompressedPreview(true);
        if (!finished.wait(120000)) {
            state.SkipWithError("the preview did not arrive within two minutes");
            break;
        }
    }
    state.counters["longest_event_gap_ms"] = longestGapMs;
}
BENCHMARK(PreviewFromTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
