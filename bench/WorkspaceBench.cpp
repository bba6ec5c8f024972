// Copying a full 2048 x 2048 grid into both previews, beside a plain memcpy
// of the same number of bytes in the same run for scale.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <random>
#include <vector>

#include "codecs/ReadTexture.h"
#include "util/LittleEndian.h"
#include "workspace/TextureWorkspace.h"

namespace {

constexpr int kSide = 2048;

texmill::TextureWorkspace& fullWorkspace() {
    static texmill::TextureWorkspace ws;
    static const bool ready = [] {
        ws.ImageWidth = kSide;
        ws.ImageHeight = kSide;
        for (int y = 1; y <= kSide; ++y) {
            auto row = ws.PixelGrid.cells(y, 1, kSide);
            for (std::size_t i = 0; i < row.size(); ++i) {
                row[i] = static_cast<std::uint8_t>(i * 7 + y);
            }
        }
        ws.resizePreviews();
        return true;
    }();
    (void)ready;
    return ws;
}

void BM_RGB2BitmBoth(benchmark::State& state) {
    auto& ws = fullWorkspace();
    for (auto _ : state) {
        ws.RGB2Bitm("Both");
        benchmark::DoNotOptimize(ws.RgbPreview.constBits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_RGB2BitmBoth)->Unit(benchmark::kMillisecond);

// The grid's 16 MiB of cells copied once: the floor for any pass that reads
// all of them.
void BM_MemcpyGridBytes(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(kSide) * kSide * 4;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MemcpyGridBytes)->Unit(benchmark::kMillisecond);

// The whole open of a 2048 x 2048 DXT5 DDS file: read, decode, measure the
// fade colour, resize and refill both previews.
void BM_OpenTexture2048Dxt5(benchmark::State& state) {
    const QString path = QDir::temp().filePath(QStringLiteral("texmill-bench-2048.dds"));
    std::vector<std::uint8_t> bytes(128 + static_cast<std::size_t>(kSide) * kSide);
    std::mt19937 random(7);
    for (std::size_t i = 128; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(random());
    }
    std::memcpy(bytes.data(), "DDS ", 4);
    texmill::writeU32(bytes, 12, kSide);
    texmill::writeU32(bytes, 16, kSide);
    std::memcpy(bytes.data() + 84, "DXT5", 4);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
            static_cast<qint64>(bytes.size())) {
        state.SkipWithError("cannot write the benchmark file");
        return;
    }
    file.close();
    auto& ws = fullWorkspace();
    const std::string name = QFile::encodeName(path).toStdString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(texmill::ReadTextureFile(name, ws));
        benchmark::DoNotOptimize(ws.refreshPreviews(QStringLiteral("Both")));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    QFile::remove(path);
}
BENCHMARK(BM_OpenTexture2048Dxt5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
