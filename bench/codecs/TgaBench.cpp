// TGA import and export of a 2048 x 2048 image, the largest the import
// takes: plain 32-bit and 24-bit files and a run-length 32-bit file read
// from memory, and exports with and without alpha into a sink that discards
// what it is handed, so that the figures are the layout work alone. The
// pixels are noise, so no run shortens the plain work; the run-length file
// alternates 32-pixel runs with 32-pixel raw packets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codecs/formats/TgaLayout.h"
#include "image/ImageStore.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"

namespace {

using namespace texmill;

// Files are built in memory once, on the first call to tgaFixtures, and every case then shares
// them and a single ImageStore. Imports overwrite that store on each pass, while exports first
// load it themselves, so the cases can run in any order or alone.
constexpr int kSide = 2048;
constexpr std::size_t kPixels = static_cast<std::size_t>(kSide) * kSide;

class DiscardingSink final : public ByteSink {
private:
    void deliver(std::span<const std::uint8_t> bytes) override {
        // Marking the pointer as used, together with ClobberMemory in the loop, keeps the compiler
        // from dropping the writes behind it.
        benchmark::DoNotOptimize(bytes.data());
    }
};

std::vector<std::uint8_t> tgaHeader(std::uint8_t imageType, std::uint8_t bits) {
    std::vector<std::uint8_t> header(tga::kHeaderBytes, 0);
    header[tga::kImageType] = imageType;
    // Only the high byte is set: 2048 >> 8 is 8, and 8 * 256 gives 2048 back. A side that is not a
    // multiple of 256 would need the low byte too.
    header[tga::kWidth + 1] = kSide >> 8;
    header[tga::kHeight + 1] = kSide >> 8;
    header[tga::kBitsPerPixel] = bits;
    return header;
}

std::uint32_t nextNoise(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so they are dropped before
    // callers keep one byte.
    return state >> 8;
}

std::vector<std::uint8_t> plainFile(std::uint8_t bits) {
    std::vector<std::uint8_t> file = tgaHeader(tga::kTrueColour, bits);
    std::uint32_t noise = 99;
    for (std::size_t i = 0; i < kPixels * bits / 8; ++i) {
        file.push_back(static_cast<std::uint8_t>(nextNoise(noise)));
    }
    return file;
}

std::vector<std::uint8_t> runLengthFile() {
    std::vector<std::uint8_t> file = tgaHeader(tga::kRunLengthTrueColour, 32);
    std::uint32_t noise = 7;
    // Each step writes 64 pixels in 1 + 4 + 1 + 128 = 134 bytes. A 2048-pixel row takes exactly 32
    // steps, so no packet crosses a row.
    for (std::size_t done = 0; done < kPixels; done += 64) {
        // The count is stored less one, so 31 means 32 pixels, all sharing the one pixel that
        // follows.
        file.push_back(tga::kRunPacket | 31);
        for (int i = 0; i < 4; ++i) {
            file.push_back(static_cast<std::uint8_t>(nextNoise(noise)));
        }
        file.push_back(31);
        for (int i = 0; i < 32 * 4; ++i) {
            file.push_back(static_cast<std::uint8_t>(nextNoise(noise)));
        }
    }
    return file;
}

struct TgaFixtures {
    std::vector<std::uint8_t> plain32 = plainFile(32);
    std::vector<std::uint8_t> plain24 = plainFile(24);
    std::vector<std::uint8_t> packed32 = runLengthFile();
    std::unique_ptr<ImageStore> store = std::make_unique<ImageStore>();
};

TgaFixtures& tgaFixtures() {
    static TgaFixtures f;
    return f;
}

void BM_ImportTga(benchmark::State& state, int which) {
    auto& f = tgaFixtures();
    const auto& file = which == 0 ? f.plain32 : which == 1 ? f.plain24 : f.packed32;
    for (auto _ : state) {
        MemorySource source(file);
        benchmark::DoNotOptimize(ImportTGA(source, *f.store));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
    // Bytes are those of the file, so the run-length rate covers about half the data of plain
    // 32-bit; compare the two by items.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void BM_ExportTga(benchmark::State& state, bool withAlpha) {
    auto& f = tgaFixtures();
    {
        // Loaded outside the timed loop, always from the 32-bit file, so both exports start from
        // the same pixels.
        MemorySource source(f.plain32);
        ImportTGA(source, *f.store);
    }
    for (auto _ : state) {
        DiscardingSink sink;
        WriteTGA(*f.store, withAlpha, sink);
        // Flushed inside the loop so that any bytes still held back count towards the time.
        sink.flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(TgaFileSize(kSide, kSide, withAlpha)));
}

BENCHMARK_CAPTURE(BM_ImportTga, plain_32bit, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportTga, plain_24bit, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportTga, run_length_32bit, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportTga, alpha_32bit, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportTga, colour_24bit, false)->Unit(benchmark::kMillisecond);

}  // namespace
