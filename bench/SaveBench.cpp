// The uncompressed PTX save of a 2048 x 2048 image with its whole chain, as
// the window and the command-line tool run it (mip building, the buffered
// sink, the temporary file, its flush to disk and the rename), beside
// writing the same bytes with one fwrite, with and without the flush to
// disk. The writer alone into a sink that discards shows the computing part.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "codecs/PtxWriter.h"
#include "interchange/ImageFiles.h"
#include "util/ByteSink.h"

namespace {

constexpr int kSide = 2048;

class DiscardingSink final : public texmill::ByteSink {
private:
    void deliver(std::span<const std::uint8_t> bytes) override {
        benchmark::DoNotOptimize(bytes.data());
    }
};

texmill::ImageStore& pictureStore() {
    static const auto store = [] {
        auto s = std::make_unique<texmill::ImageStore>();
        texmill::ImageProperties props;
        props.ImageWidth = kSide;
        props.ImageHeight = kSide;
        props.HasAlpha = true;
        s->commit(props);
        std::mt19937 random(11);
        for (int y = 1; y <= kSide; ++y) {
            for (std::uint8_t& byte : s->PixelGrid.cells(y, 1, kSide)) {
                byte = static_cast<std::uint8_t>(random());
            }
        }
        return s;
    }();
    return *store;
}

const std::vector<std::uint8_t>& savedBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        texmill::MemorySink sink;
        texmill::WriteUncompressedPTX(pictureStore(), {}, sink);
        return sink.bytes();
    }();
    return bytes;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(savedBytes().size()));
}

void BM_SaveUncompressedPtx2048(benchmark::State& state) {
    auto& store = pictureStore();
    const std::string path = folder().filePath("save.ptx").toStdString();
    for (auto _ : state) {
        texmill::SaveUncompressedPtxFile(store, {}, path);
    }
    setBytes(state);
}
BENCHMARK(BM_SaveUncompressedPtx2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void fwriteOnce(const std::string& path, bool sync) {
    const auto& bytes = savedBytes();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    if (sync) {
        ::fsync(::fileno(file));
    }
    std::fclose(file);
}

void BM_FwriteSameBytes(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    const std::string path = folder().filePath("fwrite.ptx").toStdString();
    for (auto _ : state) {
        fwriteOnce(path, sync);
    }
    setBytes(state);
}
BENCHMARK(BM_FwriteSameBytes)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("fsync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WriteUncompressedPtxDiscarding(benchmark::State& state) {
    auto& store = pictureStore();
    for (auto _ : state) {
        DiscardingSink sink;
        texmill::WriteUncompressedPTX(store, {}, sink);
        sink.flush();
    }
    setBytes(state);
}
BENCHMARK(BM_WriteUncompressedPtxDiscarding)->Unit(benchmark::kMillisecond);

}  // namespace
