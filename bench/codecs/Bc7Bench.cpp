// BC7 decoding of a 2048 x 2048 level beside Pillow's decoding of the same
// file, in one run. The level is the 256 x 256 level of the corpus file
// bc7-argb-8bpp_MipMaps-1.dds (a real encoder's blocks, every mode but 2)
// tiled 8 x 8. Ours decodes into the grid; Pillow (/usr/bin/python3 with
// python3-pil) opens the DX10 file from memory and loads it, timed inside
// Python with perf_counter (wall) and process_time (CPU) around each decode
// so that the interpreter's start-up does not count. Both run on one thread;
// on a loaded machine compare our CPU column with pillow_cpu_ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecs/blocks/Bc7Block.h"
#include "codecs/blocks/BcLevel.h"
#include "image/CellGrid.h"

#ifndef TEXMILL_CORPUS_DIR
#error "TEXMILL_CORPUS_DIR must name tests/corpus"
#endif

namespace {

using namespace texmill;
namespace fs = std::filesystem;

constexpr int kSide = 2048;
constexpr int kTile = 256;
constexpr std::size_t kDataStart = 148;  // header and DX10 extension

struct Bc7Fixture {
    std::vector<std::uint8_t> file;  // the whole 2048 x 2048 DX10 file
    std::string path;
    std::string error;
};

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const Bc7Fixture& fixture() {
    static const Bc7Fixture made = [] {
        Bc7Fixture f;
        const fs::path source = fs::path(TEXMILL_CORPUS_DIR) / "dds/bc7-argb-8bpp_MipMaps-1.dds";
        const auto tile = readAll(source);
        const std::size_t tileLevel = LevelBytes(PixelFormat::Bc7, kTile, kTile);
        if (tile.size() < kDataStart + tileLevel) {
            f.error = "the corpus file " + source.string() + " is missing or short";
            return f;
        }
        f.file.assign(tile.begin(), tile.begin() + kDataStart);
        // Sides and a single level in the copied header.
        for (const std::size_t offset : {std::size_t{12}, std::size_t{16}}) {
            f.file[offset] = kSide & 0xFF;
            f.file[offset + 1] = kSide >> 8;
        }
        f.file[28] = 1;
        const int tileBlocks = kTile / 4;
        for (int by = 0; by < kSide / 4; ++by) {
            const auto row = tile.begin() + static_cast<std::ptrdiff_t>(
                                                kDataStart + (by % tileBlocks) * tileBlocks * 16);
            for (int repeat = 0; repeat < kSide / kTile; ++repeat) {
                f.file.insert(f.file.end(), row, row + tileBlocks * 16);
            }
        }
        f.path = (fs::temp_directory_path() / "texmill-bc7-bench-2048.dds").string();
        std::ofstream(f.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.file.data()),
                   static_cast<std::streamsize>(f.file.size()));
        return f;
    }();
    return made;
}

void BM_Bc7DecodeOurs(benchmark::State& state) {
    const Bc7Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    auto grid = std::make_unique<CellGrid>();
    const std::span<const std::uint8_t> payload = std::span(f.file).subspan(kDataStart);
    for (auto _ : state) {
        DecodeBcLevel(payload, PixelFormat::Bc7, DecodeBc7Block, kSide, kSide, *grid);
        benchmark::DoNotOptimize(grid->cell(kSide, kSide)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Bc7DecodeOurs)->Unit(benchmark::kMillisecond);

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Pillow's seconds for `count` decodes of the file, wall and CPU.
std::vector<Timing> pillowDecodes(const std::string& path, int count, std::string& error) {
    const std::string script =
        "import io, sys, time\n"
        "from PIL import Image\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "for _ in range(int(sys.argv[2])):\n"
        "    start, cpu = time.perf_counter(), time.process_time()\n"
        "    image = Image.open(io.BytesIO(data))\n"
        "    image.load()\n"
        "    print(time.perf_counter() - start, time.process_time() - cpu)\n"
        "    assert image.size == (2048, 2048) and image.mode == 'RGBA'\n";
    const fs::path scriptPath = fs::temp_directory_path() / "texmill-bc7-bench-pillow.py";
    std::ofstream(scriptPath) << script;
    const std::string command =
        "/usr/bin/python3 '" + scriptPath.string() + "' '" + path + "' " + std::to_string(count);
    std::vector<Timing> seconds;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        error = "cannot start /usr/bin/python3";
        return seconds;
    }
    Timing timing;
    while (std::fscanf(out, "%lf %lf", &timing.wall, &timing.cpu) == 2) {
        seconds.push_back(timing);
    }
    if (pclose(out) != 0 || static_cast<int>(seconds.size()) != count) {
        error = "/usr/bin/python3 with Pillow (python3-pil) did not decode the file";
    }
    return seconds;
}

void BM_Bc7DecodePillow(benchmark::State& state) {
    const Bc7Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    constexpr int kDecodes = 10;
    std::string error;
    const std::vector<Timing> seconds = pillowDecodes(f.path, kDecodes, error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t next = 0;
    double cpu = 0;
    for (auto _ : state) {
        const Timing& timing = seconds[next++ % seconds.size()];
        state.SetIterationTime(timing.wall);
        cpu += timing.cpu;
    }
    // The CPU column is this process's; Pillow's own CPU time is here.
    state.counters["pillow_cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Bc7DecodePillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
