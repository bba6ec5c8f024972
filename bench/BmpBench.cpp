// BMP import of a 2048 x 2048 24-bit file (written once to a temporary
// file, so the figure includes reading it, Qt's decoding and the copy into
// the grid) and the 24-bit writer over the same grid into a sink that
// discards, beside a plain memcpy of the file's bytes for scale.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "codecs/formats/BmpLayout.h"
#include "interchange/BmpImport.h"
#include "util/ByteSink.h"

namespace {

// Times BMP import and export of one synthetic picture, with a byte copy as the yardstick. The
// fixtures form a chain: fullStore fills the grid, fileBytes writes it as a BMP into memory, and
// filePath puts those bytes on disk for the importer. Each is a static built on first use, so
// asking for the last one builds those before it. All three benchmarks count the file's size as
// the bytes of an iteration, which makes their rates comparable.
constexpr int kSide = 2048;

class DiscardingSink final : public texmill::ByteSink {
public:
    DiscardingSink() = default;

private:
    void deliver(std::span<const std::uint8_t> bytes) override {
        benchmark::DoNotOptimize(bytes.data());
    }
};

class CountingSink final : public texmill::ByteSink {
public:
    std::vector<std::uint8_t> bytes;

private:
    void deliver(std::span<const std::uint8_t> more) override {
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
};

texmill::ImageStore& fullStore() {
    static const auto store = [] {
        auto s = std::make_unique<texmill::ImageStore>();
        texmill::ImageProperties props;
        props.ImageWidth = kSide;
        props.ImageHeight = kSide;
        s->commit(props);
        for (int y = 1; y <= kSide; ++y) {
            auto row = s->PixelGrid.cells(y, 1, kSide);
            for (std::size_t i = 0; i < row.size(); ++i) {
                // The pattern wraps modulo 256: in row 1, i = 36 gives 253 and i = 37 gives 260,
                // stored as 4. Rows and columns passed to cells count from 1, while i counts from
                // 0.
                row[i] = static_cast<std::uint8_t>(i * 7 + y);
            }
        }
        return s;
    }();
    return *store;
}

const std::vector<std::uint8_t>& fileBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        CountingSink sink;
        texmill::WriteBmpImage(fullStore(), sink);
        // The bytes are taken only after the flush, so that the copy is the complete file.
        sink.flush();
        return sink.bytes;
    }();
    return bytes;
}

const std::string& filePath() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = dir.filePath("full.bmp").toStdString();
        // The stream is closed when the lambda returns, so the file is written out before any
        // caller gets its path.
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(fileBytes().data()),
                  static_cast<std::streamsize>(fileBytes().size()));
        return p;
    }();
    return path;
}

void BM_ImportBmpImage2048(benchmark::State& state) {
    const std::string& path = filePath();
    // One store takes every import, so creating it stays out of the timing.
    auto store = std::make_unique<texmill::ImageStore>();
    for (auto _ : state) {
        texmill::ImportBMP(path, texmill::BmpLayer::Image, *store);
        benchmark::DoNotOptimize(store->PixelGrid.cell(kSide, kSide).data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileBytes().size()));
}
BENCHMARK(BM_ImportBmpImage2048)->Unit(benchmark::kMillisecond);

void BM_WriteBmpImage2048(benchmark::State& state) {
    const auto& store = fullStore();
    for (auto _ : state) {
        DiscardingSink sink;
        texmill::WriteBmpImage(store, sink);
        // Flushing inside the loop counts the delivery of the last bytes as part of the write.
        sink.flush();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileBytes().size()));
}
BENCHMARK(BM_WriteBmpImage2048)->Unit(benchmark::kMillisecond);

void BM_MemcpyFileBytes(benchmark::State& state) {
    const auto& from = fileBytes();
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy as
        // having no effect.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
}
BENCHMARK(BM_MemcpyFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Stops on a mistyped flag before any fixture is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
