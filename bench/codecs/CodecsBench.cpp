// Decoding a 2048 x 2048 level, the largest texture we read: DXT1 and DXT5
// block decoding, LZSS unpacking of a packed DXT5 level alone and followed
// by decoding, and whole PTX reads from memory. In the same run, for scale:
// memcpy of the 16 MiB the decoders write, and libsquish decompressing the
// same blocks on one thread. The blocks are libsquish's compression of a
// synthetic picture (gradients, rings and noise, with an alpha ramp).
//
// memcpy, the decoders (the fastest this processor has, then the AVX2,
// SSSE3 and SSE2 ones that processors without AVX-512 use) and the unpacker
// run as repetitions, and the run ends with their ratios: decoding time
// against memcpy's and unpacking in GB/s of output, from the median and
// from the fastest repetition of each.
// CPU time is used, as the machines we measure on are shared; ratios taken
// in one run stay comparable when the load moves all figures together.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LzssPacker.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/blocks/BlockLevel.h"
#include "codecs/formats/Lzss.h"
#include "image/ImageStore.h"
#include "util/ByteSource.h"

namespace {

using namespace texmill;

// Must be a multiple of 256 below 65536: ptxFile stores the side as kSide >> 8 in a single byte
// (2048 gives 8) and leaves the byte below it zero. It is also a multiple of 4, so the level
// divides into whole 4 x 4 blocks, 512 along each side.
constexpr int kSide = 2048;
constexpr std::size_t kPixels = static_cast<std::size_t>(kSide) * kSide;
constexpr std::size_t kImageBytes = kPixels * 4;
// A DXT5 level holds 16 bytes for every 16 texels.
constexpr std::size_t kDxt5Bytes = kPixels;

// The seed is fixed, so every run compresses the same picture and figures from separate runs
// describe the same blocks. Each channel stays within a byte: x / 8 ends at 2047 / 8 = 255, the
// ring swings between 0 and 255, and alpha ends at 4094 / 16 = 255.
std::vector<std::uint8_t> syntheticPicture() {
    std::vector<std::uint8_t> rgba(kImageBytes);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // A linear congruential step that relies on unsigned wrap-around at 2^32. The low bits
            // of such a sequence repeat quickly, so the blue channel takes the top four instead.
            noise = noise * 1664525u + 1013904223u;
            const double dx = x - kSide / 2.0;
            const double dy = y - kSide / 2.0;
            const double ring = 127.5 + 127.5 * std::sin(std::sqrt(dx * dx + dy * dy) / 24.0);
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
            p[0] = static_cast<std::uint8_t>(x / 8);
            p[1] = static_cast<std::uint8_t>(ring);
            // Noise adds 0 to 15, so the sum can pass 255 near the bottom: y = 2047 gives 255 + 15
            // = 270, which the mask wraps to 14. That leaves hard jumps among the smooth
            // gradients.
            p[2] = static_cast<std::uint8_t>((y / 8 + (noise >> 28)) & 0xFF);
            p[3] = static_cast<std::uint8_t>((x + y) / 16);
        }
    }
    return rgba;
}

// Inputs and output buffers shared by all the benchmarks here. The compressed data and files stay
// unchanged once built, while store and squishOut are overwritten by whichever benchmark runs, so
// none may rely on what an earlier one left there.
struct Fixtures {
    std::vector<std::uint8_t> dxt1;
    std::vector<std::uint8_t> dxt5;
    std::vector<std::uint8_t> packedDxt5;
    std::vector<std::uint8_t> dxt1File;
    std::vector<std::uint8_t> dxt5File;
    std::vector<std::uint8_t> packedDxt5File;
    std::unique_ptr<ImageStore> store = std::make_unique<ImageStore>();
    std::vector<std::uint8_t> squishOut = std::vector<std::uint8_t>(kImageBytes);
    std::vector<std::uint8_t> copySource = std::vector<std::uint8_t>(kImageBytes, 7);
};

// Builds a PTX file in memory: a 24-byte header, then the data as given. Both callers' depths
// select the block format, 24 with DXT1 data and 32 with DXT5. A packedSize of 0 goes with plain
// blocks; for LZSS data it is the packed length.
std::vector<std::uint8_t> ptxFile(std::uint8_t depth, const std::vector<std::uint8_t>& data,
                                  std::int32_t packedSize) {
    std::vector<std::uint8_t> file(24 + data.size(), 0);
    file[0] = 1;
    file[1] = depth;
    // Second byte of each little-endian side; the other bytes keep the zero the vector was filled
    // with.
    file[5] = kSide >> 8;
    file[9] = kSide >> 8;
    file[12] = 1;
    // Lowest byte first: a packed size of 0x00123456 is stored as 56 34 12 00.
    for (int i = 0; i < 4; ++i) {
        file[20 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(packedSize) >> (8 * i));
    }
    std::copy(data.begin(), data.end(), file.begin() + 24);
    return file;
}

// Built on the first call and kept until the process ends. Each benchmark calls this before its
// timing loop, so compressing and packing never count towards a measured time.
Fixtures& fixtures() {
    static Fixtures f = [] {
        Fixtures made;
        const auto picture = syntheticPicture();
        // Range fit is libsquish's quick colour search. It affects how closely the blocks match
        // the picture, which no benchmark here measures, and keeps the set-up short.
        const int flags = squish::kColourRangeFit;
        // 512 x 512 blocks: at 8 bytes each DXT1 needs 2,097,152 bytes, at 16 each DXT5 needs
        // 4,194,304.
        made.dxt1.resize(squish::GetStorageRequirements(kSide, kSide, squish::kDxt1));
        made.dxt5.resize(squish::GetStorageRequirements(kSide, kSide, squish::kDxt5));
        squish::CompressImage(picture.data(), kSide, kSide, made.dxt1.data(),
                              squish::kDxt1 | flags);
        squish::CompressImage(picture.data(), kSide, kSide, made.dxt5.data(),
                              squish::kDxt5 | flags);
        made.packedDxt5 = test::PackLzss(made.dxt5);
        made.dxt1File = ptxFile(24, made.dxt1, 0);
        made.dxt5File = ptxFile(32, made.dxt5, 0);
        made.packedDxt5File =
            ptxFile(32, made.packedDxt5, static_cast<std::int32_t>(made.packedDxt5.size()));
        return made;
    }();
    return f;
}

// Bytes are counted as decoded RGBA output, not as compressed input, so the rates of DXT1, DXT5
// and memcpy can be compared directly although their inputs differ in size.
void pixelCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kImageBytes));
}

void BM_Memcpy16MiB(benchmark::State& state) {
    auto& f = fixtures();
    for (auto _ : state) {
        std::memcpy(f.squishOut.data(), f.copySource.data(), kImageBytes);
        // Makes the compiler treat the copied bytes as read by someone, so it cannot drop a copy
        // whose result is never used. The other loops use it for the same reason.
        benchmark::ClobberMemory();
    }
    pixelCounters(state);
}

const char* decoderName(BlockDecoder decoder) {
    switch (decoder) {
        case BlockDecoder::Avx512:
            return "AVX-512";
        case BlockDecoder::Avx2:
            return "AVX2";
        case BlockDecoder::Ssse3:
            return "SSSE3";
        // Leaves the switch for the shared return, which also gives the function a value on every
        // path. With no default case, a compiler can warn when a new decoder is not named here.
        case BlockDecoder::Sse2:
            break;
    }
    return "SSE2";
}

void BM_DecodeBlocks(benchmark::State& state, PixelFormat layout, BlockDecoder decoder) {
    // Checked before any decoding, since running instructions the processor lacks would end the
    // whole process. A skipped benchmark yields no aggregates, and RatioReporter then leaves its
    // label out of the ratio lines.
    if (!BlockDecoderSupported(decoder)) {
        state.SkipWithError((std::string("this processor lacks ") + decoderName(decoder)).c_str());
        return;
    }
    auto& f = fixtures();
    const auto& blocks = layout == PixelFormat::Dxt1 ? f.dxt1 : f.dxt5;
    for (auto _ : state) {
        DecodeBlockLevel(blocks, layout, kSide, kSide, f.store->PixelGrid, decoder);
        benchmark::ClobberMemory();
    }
    pixelCounters(state);
}

void BM_SquishDecompress(benchmark::State& state, int squishFlags) {
    auto& f = fixtures();
    // Compares the whole value, so callers pass the bare format flag; DXT1 combined with another
    // flag would select the DXT5 blocks.
    const auto& blocks = squishFlags == squish::kDxt1 ? f.dxt1 : f.dxt5;
    for (auto _ : state) {
        squish::DecompressImage(f.squishOut.data(), kSide, kSide, blocks.data(), squishFlags);
        benchmark::ClobberMemory();
    }
    pixelCounters(state);
}

void BM_UnpackLzssDxt5(benchmark::State& state) {
    auto& f = fixtures();
    // Exactly the unpacked level's length, taken once outside the loop; each pass overwrites the
    // same bytes.
    const auto out = f.store->ScratchBuffer.span(0, f.dxt5.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(UnpackLzss(f.packedDxt5, out));
        benchmark::ClobberMemory();
    }
    // Counts unpacked output, in line with the GB/s that Finalize prints. The packed_ratio beside
    // it is packed over unpacked size, so smaller means better compression.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.dxt5.size()));
    state.counters["packed_ratio"] =
        static_cast<double>(f.packedDxt5.size()) / static_cast<double>(f.dxt5.size());
}

void BM_UnpackAndDecodeDxt5(benchmark::State& state) {
    auto& f = fixtures();
    const auto out = f.store->ScratchBuffer.span(0, f.dxt5.size());
    for (auto _ : state) {
        // The scratch span is the output here and the input of the next call, so the order is
        // fixed. No decoder is named, which leaves the choice to DecodeBlockLevel's default.
        UnpackLzss(f.packedDxt5, out);
        DecodeBlockLevel(out, PixelFormat::Dxt5, kSide, kSide, f.store->PixelGrid);
        benchmark::ClobberMemory();
    }
    pixelCounters(state);
}

void BM_DecodePtxFile(benchmark::State& state, int which) {
    auto& f = fixtures();
    // 0 is DXT1, 1 is DXT5 and any other value the packed DXT5 file.
    const auto& file = which == 0 ? f.dxt1File : which == 1 ? f.dxt5File : f.packedDxt5File;
    for (auto _ : state) {
        // Made anew for each pass so that every read starts at the file's first byte; its
        // construction is part of the measured time.
        MemorySource source(file);
        DecodePTX(source, *f.store);
        benchmark::ClobberMemory();
    }
    pixelCounters(state);
}

// Other load on the machine can only add time, so the smallest repetition is the least disturbed.
// Needs at least one value, as it dereferences the result of min_element.
double fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// The benchmarks whose ratios the run ends with.
void repeated(benchmark::internal::Benchmark* b) {
    // ReportRuns selects the "min" statistic by that name, and Finalize's heading states 9
    // repetitions, so a change here must be made there too.
    b->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->DisplayAggregatesOnly()
        ->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_Memcpy16MiB)->Apply(repeated);
// Function and capture name together form the key Finalize looks up, here "BM_DecodeBlocks/dxt1";
// a renamed capture would silently vanish from the ratios. Where the fastest decoder is AVX2 or
// lower, this repeats one of the explicit variants below.
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt1, PixelFormat::Dxt1, FastestBlockDecoder())->Apply(repeated);
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt5, PixelFormat::Dxt5, FastestBlockDecoder())->Apply(repeated);
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt1_avx2, PixelFormat::Dxt1, BlockDecoder::Avx2)
    ->Apply(repeated);
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt5_avx2, PixelFormat::Dxt5, BlockDecoder::Avx2)
    ->Apply(repeated);
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt1_ssse3, PixelFormat::Dxt1, BlockDecoder::Ssse3)
    ->Apply(repeated);
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt5_ssse3, PixelFormat::Dxt5, BlockDecoder::Ssse3)
    ->Apply(repeated);
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt1_sse2, PixelFormat::Dxt1, BlockDecoder::Sse2)
    ->Apply(repeated);
BENCHMARK_CAPTURE(BM_DecodeBlocks, dxt5_sse2, PixelFormat::Dxt5, BlockDecoder::Sse2)
    ->Apply(repeated);
// Not repeated, so libsquish's figures appear in the normal report but have no aggregates for the
// closing ratios.
BENCHMARK_CAPTURE(BM_SquishDecompress, dxt1, squish::kDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SquishDecompress, dxt5, squish::kDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackLzssDxt5)->Apply(repeated);
BENCHMARK(BM_UnpackAndDecodeDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePtxFile, dxt1, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePtxFile, dxt5, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePtxFile, packed_dxt5, 2)->Unit(benchmark::kMillisecond);

// The console's report, followed by the ratios of the repeated benchmarks
// to memcpy.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The normal console output comes first; the loop then only collects figures for Finalize.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate &&
                (run.aggregate_name == "median" || run.aggregate_name == "min")) {
                // Built from the function name and arguments alone, because the full run name also
                // carries a suffix for the repetitions and would not match Finalize's keys.
                std::string name = run.run_name.function_name;
                if (!run.run_name.args.empty()) {
                    name += "/" + run.run_name.args;
                }
                // Milliseconds, the unit every repeated benchmark reports in.
                milliseconds_[name][run.aggregate_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto memcpy = milliseconds_.find("BM_Memcpy16MiB");
        // A command-line filter can leave memcpy out, and without it there is nothing to divide
        // by.
        if (memcpy == milliseconds_.end()) {
            return;
        }
        auto& out = GetOutputStream();
        out << "\nAgainst memcpy of the 16 MiB a 2048 x 2048 level decodes to (CPU time;"
               " median of 9, fastest of 9):\n"
            << std::fixed << std::setprecision(2);
        for (const char* statistic : {"median", "min"}) {
            const double base = memcpy->second[statistic];
            out << "  " << std::setw(6) << statistic << ": memcpy " << base << " ms";
            const std::string fastest = decoderName(FastestBlockDecoder());
            for (const auto& [name, label] :
                 {std::pair{"BM_DecodeBlocks/dxt1", "DXT1 (" + fastest + ")"},
                  std::pair{"BM_DecodeBlocks/dxt5", "DXT5 (" + fastest + ")"},
                  std::pair{"BM_DecodeBlocks/dxt1_avx2", std::string("DXT1 (AVX2)")},
                  std::pair{"BM_DecodeBlocks/dxt5_avx2", std::string("DXT5 (AVX2)")},
                  std::pair{"BM_DecodeBlocks/dxt1_ssse3", std::string("DXT1 (SSSE3)")},
                  std::pair{"BM_DecodeBlocks/dxt5_ssse3", std::string("DXT5 (SSSE3)")},
                  std::pair{"BM_DecodeBlocks/dxt1_sse2", std::string("DXT1 (SSE2 only)")},
                  std::pair{"BM_DecodeBlocks/dxt5_sse2", std::string("DXT5 (SSE2 only)")}}) {
                const auto found = milliseconds_.find(name);
                if (found != milliseconds_.end() && found->second.count(statistic) != 0) {
                    // Time over memcpy's time, so lower is faster: 5 ms against 2 ms prints 2.50x.
                    out << ", " << label << " " << found->second[statistic] / base << "x";
                }
            }
            const auto lzss = milliseconds_.find("BM_UnpackLzssDxt5");
            if (lzss != milliseconds_.end()) {
                out << ", LZSS unpack of DXT5 "
                    << static_cast<double>(kDxt5Bytes) / (lzss->second[statistic] * 1e6) << " GB/s";
            }
            out << "\n";
        }
    }

private:
    // Benchmark name, then statistic ("median" or "min"), to CPU milliseconds. It fills up across
    // the calls to ReportRuns and is read once all benchmarks have finished.
    std::map<std::string, std::map<std::string, double>> milliseconds_;
};

}  // namespace

int main(int argc, char** argv) {
    // libsquish parallelises DecompressImage with OpenMP; our decoders use one thread.
    omp_set_num_threads(1);
    // Removes the flags it recognises from argv, so it must run before the check below, which
    // rejects whatever remains.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
