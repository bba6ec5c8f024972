// The compressor on a 2048 x 2048 picture and its whole mip chain, beside
// libsquish's cluster fit on the same chain on one thread, in one run so
// that the ratio holds on a loaded machine. BM_Nvdxt is the whole job as
// the program does it: the 32-bit TGA read from disk, the chain built, every
// level encoded, the DDS written and synced; at each quality, on one and
// two threads and on as many as the program takes by default, timed by the
// wall clock over several runs. BM_Stage times each step alone at the
// default quality (reading, mip chain, colour blocks, alpha blocks,
// writing), on one thread and, for the blocks, on two. BM_SquishClusterFit
// encodes the chain alone, reading and writing left out, with squish's
// cluster fit and with its iterative one; the closing lines set Normal
// against the first and Best on one thread against the second. The picture has
// gradients, rings, noise, flat patches and an alpha ramp; each encoder's
// first level is scored by its RGB PSNR through the viewer's reader and
// through libsquish's decoder (the standard reading). The picture, its TGA and its chain are made
// before the first timing, so no run pays for them. A last line sets the
// whole job at the default quality against squish's time.
//
// Before the timings, the quality table over the picture set of
// QualityTable.h (DXT5 and DXT1, both readers, beside squish and stb) is
// printed; --no_quality_table leaves it out.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QualityTable.h"
#include "codecs/blocks/BlockLevel.h"
#include "codecs/formats/TgaLayout.h"
#include "image/ImageStore.h"
#include "nvdxt/AlphaEncoder.h"
#include "nvdxt/BlockEncoder.h"
#include "nvdxt/ColourEncoder.h"
#include "nvdxt/Compressor.h"
#include "nvdxt/DdsWriter.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/MipChain.h"
#include "util/AtomicFileSink.h"
#include "util/ByteSink.h"
#include "util/InputFile.h"

namespace {

using namespace texmill;
using dxt::RgbaImage;
namespace fs = std::filesystem;

constexpr int kSide = 2048;

RgbaImage syntheticPicture() {
    RgbaImage picture(kSide, kSide);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double dx = x - kSide / 2.0;
            const double dy = y - kSide / 2.0;
            const double ring = 127.5 + 127.5 * std::sin(std::sqrt(dx * dx + dy * dy) / 24.0);
            std::uint8_t* p = picture.pixel(x, y);
            const bool flat = (x / 256 + y / 256) % 5 == 0;
            p[0] = flat ? 200 : static_cast<std::uint8_t>(x / 8);
            p[1] = flat ? 120 : static_cast<std::uint8_t>(ring);
            p[2] = flat ? 40 : static_cast<std::uint8_t>((y / 8 + (noise >> 28)) & 0xFF);
            p[3] = static_cast<std::uint8_t>((x + y) / 16);
        }
    }
    return picture;
}

const RgbaImage& picture() {
    static const RgbaImage made = syntheticPicture();
    return made;
}

const std::vector<RgbaImage>& chain() {
    static const std::vector<RgbaImage> made = dxt::BuildMipChain(picture());
    return made;
}

// A folder of its own holding the picture as a 32-bit TGA.
class Workspace {
public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "texmill-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        auto store = std::make_unique<ImageStore>();
        for (int y = 0; y < kSide; ++y) {
            const auto row = store->PixelGrid.cells(y + 1, 1, kSide);
            std::memcpy(row.data(), picture().pixel(0, y), static_cast<std::size_t>(kSide) * 4);
        }
        ImageProperties properties = store->properties();
        properties.ImageWidth = kSide;
        properties.ImageHeight = kSide;
        properties.HasAlpha = true;
        store->commit(properties);
        AtomicFileSink sink(tga());
        WriteTGA(*store, true, sink);
        sink.commit();
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string tga() const { return (folder_ / "picture.tga").string(); }
    std::string dds() const { return (folder_ / "picture.dds").string(); }

private:
    fs::path folder_;
};

const Workspace& workspace() {
    static const Workspace made;
    return made;
}

double rgbPsnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixels) {
    double sum = 0;
    for (std::size_t i = 0; i < pixels * 4; ++i) {
        if (i % 4 != 3) {
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
        }
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / double(pixels * 3)));
}

// PSNR of a first level of DXT5 blocks through the viewer's decoder and
// through libsquish's.
void psnrCounters(benchmark::State& state, const std::vector<std::uint8_t>& blocks) {
    const RgbaImage& original = picture();
    auto store = std::make_unique<ImageStore>();
    DecodeBlockLevel(blocks, PixelFormat::Dxt5, kSide, kSide, store->PixelGrid);
    std::vector<std::uint8_t> decoded(original.rgba.size());
    for (int y = 0; y < kSide; ++y) {
        const auto row = store->PixelGrid.cells(y + 1, 1, kSide);
        std::copy(row.begin(), row.end(), decoded.begin() + std::ptrdiff_t(y) * kSide * 4);
    }
    const std::size_t pixels = std::size_t(kSide) * kSide;
    state.counters["psnr_viewer"] = rgbPsnr(original.rgba.data(), decoded.data(), pixels);
    squish::DecompressImage(decoded.data(), kSide, kSide, blocks.data(), squish::kDxt5);
    state.counters["psnr_common"] = rgbPsnr(original.rgba.data(), decoded.data(), pixels);
}

dxt::EncodeOptions optionsAt(std::int64_t quality) {
    dxt::EncodeOptions options;
    options.quality = static_cast<dxt::Quality>(quality);
    return options;
}

// Mean wall and processor time (all threads) of the whole job at the
// default quality by threads, and of squish's chain, for the closing lines.
// On a machine others share, wall time counts their work too; processor
// time counts ours alone.
struct Timing {
    double wall = 0;
    double processor = 0;
};
std::map<int, Timing> normalTimings;
Timing bestOneThread;
Timing squishTiming;
Timing squishIterativeTiming;

// Times `job` into `sum`.
template <typename Job>
void timeInto(Timing& sum, Job&& job) {
    const auto wall = std::chrono::steady_clock::now();
    const std::clock_t processor = std::clock();
    job();
    sum.processor += 1000.0 * double(std::clock() - processor) / CLOCKS_PER_SEC;
    sum.wall +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
}

void BM_Nvdxt(benchmark::State& state) {
    const dxt::EncodeOptions options = optionsAt(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    Timing total;
    for (auto _ : state) {
        timeInto(total, [&] {
            dxt::CompressTgaFile(workspace().tga(), workspace().dds(), options, threads);
        });
    }
    const double runs = double(state.iterations());
    if (options.quality == dxt::Quality::Normal) {
        normalTimings[threads] = {total.wall / runs, total.processor / runs};
    } else if (options.quality == dxt::Quality::Best && threads == 1) {
        bestOneThread = {total.wall / runs, total.processor / runs};
    }
    const auto levels = dxt::EncodeChain({chain().front()}, options, dxt::kEncodeThreads);
    psnrCounters(state, levels.front());
}

enum Stage { kReading, kMipChain, kColour, kAlpha, kWriting };

// Every alpha block of the chain at `quality`, on `threads` threads.
void encodeAlphaChain(dxt::Quality quality, int threads) {
    std::vector<std::thread> helpers;
    const auto work = [&](int first) {
        std::uint8_t alpha[8];
        dxt::BlockTexels texels;
        int row = 0;
        for (const RgbaImage& level : chain()) {
            for (int by = 0; by < (level.height + 3) / 4; ++by, ++row) {
                if (row % threads != first) {
                    continue;
                }
                for (int bx = 0; bx < (level.width + 3) / 4; ++bx) {
                    dxt::LoadBlock(level, bx, by, texels);
                    dxt::EncodeAlphaBlock(texels, quality, alpha);
                    benchmark::DoNotOptimize(alpha);
                }
            }
        }
    };
    for (int t = 1; t < threads; ++t) {
        helpers.emplace_back(work, t);
    }
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

void BM_Stage(benchmark::State& state) {
    const auto stage = static_cast<Stage>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const dxt::EncodeOptions options;
    dxt::EncodeOptions colourOnly = options;
    colourOnly.format = dxt::BlockFormat::Dxt1;
    const auto levels = dxt::EncodeChain(chain(), options, dxt::kEncodeThreads);
    for (auto _ : state) {
        switch (stage) {
            case kReading: {
                std::vector<std::uint8_t> rgba;
                InputFile file(workspace().tga());
                ReadTgaPixels(file, TgaSides::Any, rgba);
                benchmark::DoNotOptimize(rgba.data());
                break;
            }
            case kMipChain:
                benchmark::DoNotOptimize(dxt::BuildMipChain(picture()).size());
                break;
            case kColour:
                benchmark::DoNotOptimize(dxt::EncodeChain(chain(), colourOnly, threads).size());
                break;
            case kAlpha:
                encodeAlphaChain(options.quality, threads);
                break;
            case kWriting: {
                AtomicFileSink sink(workspace().dds());
                dxt::WriteDxtDds(options.format, kSide, kSide, levels, sink);
                sink.commit();
                break;
            }
        }
    }
}

// Argument: 0 for squish's cluster fit, 1 for its iterative cluster fit.
void BM_SquishClusterFit(benchmark::State& state) {
    const bool iterative = state.range(0) == 1;
    const int fit = iterative ? squish::kColourIterativeClusterFit : squish::kColourClusterFit;
    std::vector<std::vector<std::uint8_t>> levels;
    for (const RgbaImage& level : chain()) {
        levels.emplace_back(static_cast<std::size_t>(
            squish::GetStorageRequirements(level.width, level.height, squish::kDxt5)));
    }
    for (auto _ : state) {
        Timing& timing = iterative ? squishIterativeTiming : squishTiming;
        timing = {};
        timeInto(timing, [&] {
            for (std::size_t i = 0; i < levels.size(); ++i) {
                squish::CompressImage(chain()[i].rgba.data(), chain()[i].width, chain()[i].height,
                                      levels[i].data(), squish::kDxt5 | fit);
            }
            benchmark::ClobberMemory();
        });
    }
    for (std::size_t at = 8; at < levels.front().size(); at += 16) {
        dxt::OrderColourEndpoints(&levels.front()[at]);
    }
    psnrCounters(state, levels.front());
}

// Arguments: quality (0 fast, 1 normal, 2 best) and threads. The whole
// job runs for at least three seconds, so the fast ones repeat.
BENCHMARK(BM_Nvdxt)
    ->ArgNames({"quality", "threads"})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Apply([](benchmark::internal::Benchmark* b) {
        if (dxt::kEncodeThreads > 2) {
            b->Args({1, dxt::kEncodeThreads});
        }
    })
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({2, 2})
    ->Args({2, 1})
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Arguments: stage and threads.
BENCHMARK(BM_Stage)
    ->ArgNames({"stage", "threads"})
    ->Args({kReading, 1})
    ->Args({kMipChain, 1})
    ->Args({kColour, 1})
    ->Args({kColour, 2})
    ->Args({kAlpha, 1})
    ->Args({kAlpha, 2})
    ->Args({kWriting, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SquishClusterFit)
    ->ArgName("iterative")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole job at the default quality against squish's chain on one thread.
void printRatios() {
    if (squishTiming.wall <= 0) {
        return;
    }
    std::cout << std::fixed << std::setprecision(1)
              << "squish cluster fit, chain alone, one thread: " << squishTiming.wall
              << " ms wall, " << squishTiming.processor << " ms processor\n";
    for (const auto& [threads, timing] : normalTimings) {
        std::cout << "nvdxt whole job at normal on " << threads << " thread(s): " << timing.wall
                  << " ms wall, " << squishTiming.wall / timing.wall << "x faster than squish; "
                  << timing.processor << " ms processor, "
                  << squishTiming.processor / timing.processor << "x less\n";
    }
    if (bestOneThread.wall > 0 && squishIterativeTiming.wall > 0) {
        std::cout << "squish iterative cluster fit, chain alone, one thread: "
                  << squishIterativeTiming.wall
                  << " ms wall; nvdxt whole job at best on 1 thread: " << bestOneThread.wall
                  << " ms wall, " << bestOneThread.wall / squishIterativeTiming.wall
                  << " of squish's time\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    // libsquish parallelises CompressImage with OpenMP; its figure is for one thread.
    omp_set_num_threads(1);
    bool table = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no_quality_table") {
            table = false;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    if (table) {
        const auto pictures = test::QualityPictures();
        for (const dxt::BlockFormat format : {dxt::BlockFormat::Dxt5, dxt::BlockFormat::Dxt1}) {
            const test::QualityTable measured = test::MeasureQuality(pictures, format);
            std::cout << (measured.problem.empty() ? test::FormatQualityTable(measured)
                                                   : measured.problem + "\n");
        }
    }
    std::cout << "stages: 0 reading the TGA, 1 mip chain, 2 colour blocks, 3 alpha blocks, "
                 "4 writing the DDS\n"
              << "threads by default: " << dxt::kEncodeThreads << "\n"
              << std::flush;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Made before the first timing, which would otherwise pay for them.
    workspace();
    chain();
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
