// The compressor's encoding of a 2048 x 2048 picture with its whole mip
// chain, in process, on the program's two threads and on one; beside it
// libsquish's cluster fit on the same chain on one thread. The picture has
// gradients, rings, noise, flat patches and an alpha ramp. Each run reports
// the RGB PSNR of its first level read two ways: by the viewer's block
// decoder and by libsquish's (bit repetition, four colours always); the
// squish blocks get the program's endpoint order first, as the program's
// own do, so the viewer reads both in four-colour mode.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/BlockLevel.h"
#include "codecs/ImageStore.h"
#include "nvdxt/BlockEncoder.h"
#include "nvdxt/Compressor.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/MipChain.h"
#include "util/ByteSink.h"

namespace {

using namespace texmill;
using dxt::RgbaImage;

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
    DecodeBlockLevel(blocks, BlockLayout::Dxt5, kSide, kSide, store->PixelGrid);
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

void BM_Nvdxt(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    dxt::EncodeOptions options;
    options.refine = state.range(1) != 0;
    for (auto _ : state) {
        MemorySink sink;
        dxt::CompressPicture(picture(), options, threads, sink);
        benchmark::DoNotOptimize(sink.bytes().data());
    }
    const auto levels = dxt::EncodeChain({chain().front()}, options, threads);
    psnrCounters(state, levels.front());
}

void BM_SquishClusterFit(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> levels;
    for (const RgbaImage& level : chain()) {
        levels.emplace_back(static_cast<std::size_t>(
            squish::GetStorageRequirements(level.width, level.height, squish::kDxt5)));
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            squish::CompressImage(chain()[i].rgba.data(), chain()[i].width, chain()[i].height,
                                  levels[i].data(), squish::kDxt5 | squish::kColourClusterFit);
        }
        benchmark::ClobberMemory();
    }
    for (std::size_t at = 8; at < levels.front().size(); at += 16) {
        dxt::OrderColourEndpoints(&levels.front()[at]);
    }
    psnrCounters(state, levels.front());
}

// Arguments: threads, and whether the refinement runs (off only to show its cost).
BENCHMARK(BM_Nvdxt)
    ->ArgNames({"threads", "refine"})
    ->Args({2, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SquishClusterFit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // libsquish parallelises CompressImage with OpenMP; its figure is for one thread.
    omp_set_num_threads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
