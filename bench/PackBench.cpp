// LZSS packing of PTX levels. First a table: the packed size of the
// corpus' DXT and uncompressed levels, and of the compressor's DXT5 level 0
// of a few photographs, under the optimal parse the writers use, a greedy
// longest-match parse over the same matches, and zlib at level 9 for scale.
// Then the rate-distortion curve of the compressor's -packquality, which
// lets blocks borrow endpoints, indices or whole colour halves of blocks in
// the window (PackFriendly.h): packed size of DXT5 level 0 against its RGB
// PSNR under the standard block reading (565 endpoints widened by repeating
// their top bits, thirds truncated), for budgets of 0.1 to 1 dB. Then the packer's speed in MB of
// payload a second on one core, on a 2048 x 2048 DXT5 level of a photograph-like picture and on the
// corpus levels, beside zlib -9. --no_tables runs the timings alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ToolsTestSupport.h"
#include "codecs/TextureLevels.h"
#include "codecs/formats/LzssPack.h"
#include "image/ByteBuffer.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/PackFriendly.h"
#include "util/InputFile.h"

namespace {

using namespace texmill;
using dxt::RgbaImage;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- Sizes ----

std::uint64_t greedyBytes(std::span<const std::uint8_t> data) {
    // The list is walked by byte position: entry i describes the match that starts at byte i, so
    // taking a match of length n means going on at entry i + n.
    const std::vector<LzssMatch> matches = FindLzssMatches(data);
    std::uint64_t literals = 0;
    std::uint64_t references = 0;
    for (std::size_t i = 0; i < matches.size();) {
        // Anything shorter than 3 goes out as a literal, which also keeps the loop moving when the
        // length is 0. Lengths 2, 5 at the first two positions give one literal, then one
        // reference, and the walk goes on at byte 6.
        if (matches[i].length >= 3) {
            ++references;
            i += matches[i].length;
        } else {
            ++literals;
            ++i;
        }
    }
    // The two counts are enough to work out the size, so no greedy stream is ever built.
    return LzssStreamBytes(literals, references);
}

std::uint64_t zlibBytes(std::span<const std::uint8_t> data) {
    // The size variable works both ways: it goes into compress2 as the room in the buffer, here
    // zlib's worst case for this input, and comes back as the compressed length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    return size;
}

struct Sizes {
    std::uint64_t levels = 0;
    std::uint64_t payload = 0;
    std::uint64_t optimal = 0;
    std::uint64_t greedy = 0;
    std::uint64_t zlib = 0;

    void add(std::span<const std::uint8_t> level) {
        ++levels;
        payload += level.size();
        optimal += PackLzss(level).size();
        greedy += greedyBytes(level);
        zlib += zlibBytes(level);
    }
};

std::vector<Bytes> corpusLevels(bool blocks) {
    std::vector<Bytes> levels;
    // These two workspaces serve every file in turn, which saves allocating them again for each
    // one.
    auto out = std::make_unique<Bytes>(ByteBuffer::kWorkspaceSize);
    auto work = std::make_unique<Bytes>(ByteBuffer::kWorkspaceSize);
    for (const auto& entry : fs::recursive_directory_iterator(TEXMILL_CORPUS_DIR)) {
        // The comparison is case-sensitive, so a name ending in .PTX is passed over.
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".ptx" && extension != ".dds")) {
            continue;
        }
        try {
            InputFile file(entry.path().string());
            const TextureLevels read = ReadTextureLevels(file, ReadPolicy::Copy, {*out, *work});
            const bool dxt = read.format == PixelFormat::Dxt1 || read.format == PixelFormat::Dxt5;
            // With blocks true only DXT1 and DXT5 files pass; with blocks false only files in no
            // block format do. A file in some other block format is therefore left out of both
            // table rows.
            if (dxt != blocks || (!dxt && IsBlockFormat(read.format))) {
                continue;
            }
            for (int level = 0; level < read.levels; ++level) {
                const auto bytes = read.level(level);
                // Each level is copied because the workspaces are used again for the next file.
                levels.emplace_back(bytes.begin(), bytes.end());
            }
        } catch (const std::exception&) {
            // Refused files hold no levels.
        }
    }
    return levels;
}

// ---- Pictures ----

struct Photo {
    std::string name;
    RgbaImage picture;
};

const std::vector<Photo>& photos() {
    static const std::vector<Photo> made = [] {
        const std::string board =
            "/root/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc/rust/html/"
            "embedded-book/assets/f3.jpg";
        std::vector<Photo> list;
        // A photograph the machine happens to hold, when it does.
        if (fs::exists(board)) {
            list.push_back({"board photo 720x476", test::MagickPicture({board}, 720, 476)});
        } else {
            std::cout << "(no board photograph at " << board << ")\n";
        }
        // ImageMagick's built-in rose is 70 x 46, so this size is four times that in both
        // directions and keeps its proportions.
        list.push_back({"rose photo 280x184", test::MagickPicture({"rose:"}, 280, 184)});
        list.push_back({"plasma 512x512", test::MagickPicture({"-seed", "2", "-size", "512x512",
                                                               "plasma:fractal", "-blur", "0x1"},
                                                              512, 512)});
        list.push_back(
            {"grass 512x512",
             test::MagickPicture({"-seed", "5", "-size", "512x512", "plasma:forestgreen-olivedrab",
                                  "-attenuate", "0.5", "+noise", "Gaussian"},
                                 512, 512)});
        for (Photo& photo : list) {
            // Starts at the first alpha byte and steps a whole RGBA pixel. With every pixel
            // opaque, the pictures differ only in colour.
            for (std::size_t i = 3; i < photo.picture.rgba.size(); i += 4) {
                photo.picture.rgba[i] = 255;
            }
        }
        return list;
    }();
    return made;
}

Bytes dxt5Level(const RgbaImage& picture) {
    dxt::EncodeOptions options;
    options.format = dxt::BlockFormat::Dxt5;
    // One picture goes in as the whole chain, so the first entry of the result is its level 0.
    return dxt::EncodeChain({picture}, options, 1)[0];
}

double rgbPsnr(const RgbaImage& picture, const Bytes& blocks) {
    // The blocks are decoded at the picture's own size, so they must have been encoded from a
    // picture of the same dimensions.
    return test::RgbPsnr(picture,
                         test::DecodeFourColourLevel(blocks, picture.width, picture.height));
}

void printTables() {
    const auto line = [](const std::string& name, const Sizes& s) {
        const auto share = [&](std::uint64_t v) {
            return 100.0 * static_cast<double>(v) / static_cast<double>(s.payload);
        };
        // The saving at the end is an unsigned difference, so it relies on the optimal size being
        // no larger than the greedy one.
        std::cout << std::left << std::setw(30) << name << std::right << std::setw(6) << s.levels
                  << std::setw(11) << s.payload << std::fixed << std::setprecision(1)
                  << std::setw(10) << share(s.optimal) << "%" << std::setw(9) << share(s.greedy)
                  << "%" << std::setw(9) << share(s.zlib) << "%"
                  << "   optimal saves " << (s.greedy - s.optimal) << " bytes on greedy\n";
    };
    // The three percentage headings are one column wider than the setw of their values in line,
    // which leaves room for the % sign: 11 against 10, then 10 against 9 twice.
    std::cout << "Packed size, share of the payload\n"
              << std::left << std::setw(30) << "levels" << std::right << std::setw(6) << "count"
              << std::setw(11) << "bytes" << std::setw(11) << "optimal" << std::setw(10) << "greedy"
              << std::setw(10) << "zlib -9"
              << "\n";
    for (const bool blocks : {true, false}) {
        Sizes sizes;
        for (const Bytes& level : corpusLevels(blocks)) {
            sizes.add(level);
        }
        line(blocks ? "corpus DXT1/DXT5" : "corpus uncompressed", sizes);
    }
    for (const Photo& photo : photos()) {
        Sizes sizes;
        sizes.add(dxt5Level(photo.picture));
        line(photo.name + " DXT5", sizes);
    }

    std::cout << "\nDXT5 level 0 borrowing earlier colour (-packquality DB): packed size "
                 "and RGB PSNR lost\n";
    for (const Photo& photo : photos()) {
        const Bytes plain = dxt5Level(photo.picture);
        const double plainPacked = static_cast<double>(PackLzss(plain).size());
        const double plainPsnr = rgbPsnr(photo.picture, plain);
        std::cout << std::left << std::setw(26) << photo.name << std::right << std::setw(8)
                  << static_cast<std::uint64_t>(plainPacked) << " bytes " << std::fixed
                  << std::setprecision(2) << plainPsnr << " dB |";
        for (const double budget : {0.1, 0.25, 0.5, 1.0}) {
            // Every budget starts again from the plain blocks, because the borrowing changes its
            // argument in place and losses would otherwise add up from one budget to the next.
            Bytes borrowed = plain;
            dxt::BorrowEarlierColour(photo.picture, dxt::BlockFormat::Dxt5, budget, 2, borrowed);
            const double packed = static_cast<double>(PackLzss(borrowed).size());
            // A level that packs to 1000 bytes plain and 900 after borrowing shows as 10.0%
            // smaller. The loss printed after it is measured by decoding the new blocks, so it
            // need not equal the budget.
            std::cout << "  " << std::setprecision(2) << budget << " dB: " << std::setprecision(1)
                      << std::setw(4) << 100.0 * (1 - packed / plainPacked) << "% smaller, "
                      << std::setprecision(2) << plainPsnr - rgbPsnr(photo.picture, borrowed)
                      << " lost |";
        }
        std::cout << "\n";
    }
    std::cout << std::endl;
}

// ---- Speed ----

const Bytes& largeLevel() {
    // The picture is made and encoded once, at the first call, and both 2048 benchmarks then pack
    // the same 512 * 512 * 16 = 4194304 bytes.
    static const Bytes level =
        dxt5Level(test::MagickPicture({"-seed", "3", "-size", "2048x2048", "plasma:fractal",
                                       "-blur", "0x1", "+noise", "Gaussian"},
                                      2048, 2048));
    return level;
}

const std::vector<Bytes>& blockLevels() {
    static const std::vector<Bytes> levels = corpusLevels(true);
    return levels;
}

// Runs pack over every level once per iteration. The levels are borrowed and must outlive the
// call; pack returns a value, here a size, that is marked as used so the compiler cannot drop the
// packing.
template <typename Pack>
void packEach(benchmark::State& state, const std::vector<const Bytes*>& levels, Pack pack) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const Bytes* level : levels) {
            benchmark::DoNotOptimize(pack(*level));
            // Counts input bytes, not packed ones, summed over all iterations as SetBytesProcessed
            // expects.
            bytes += static_cast<std::int64_t>(level->size());
        }
    }
    state.SetBytesProcessed(bytes);
}

// The result points into levels, which must stay alive and unchanged while the list is in use; the
// static vector behind blockLevels does, but a temporary would not.
std::vector<const Bytes*> pointers(const std::vector<Bytes>& levels) {
    std::vector<const Bytes*> list;
    for (const Bytes& level : levels) {
        list.push_back(&level);
    }
    return list;
}

void BM_PackOptimal2048(benchmark::State& state) {
    packEach(state, {&largeLevel()}, [](const Bytes& b) { return PackLzss(b).size(); });
}
void BM_PackOptimalCorpus(benchmark::State& state) {
    // One iteration packs the whole set, so its time grows with the corpus; the byte rate is the
    // figure to hold against the single-level benchmarks.
    packEach(state, pointers(blockLevels()), [](const Bytes& b) { return PackLzss(b).size(); });
}
void BM_Zlib9_2048(benchmark::State& state) {
    packEach(state, {&largeLevel()}, [](const Bytes& b) { return zlibBytes(b); });
}

// A minimum of two seconds gives these slow iterations more repeats to average over.
BENCHMARK(BM_PackOptimal2048)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PackOptimalCorpus)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Zlib9_2048)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    // --no_tables leaves the size tables out and times alone.
    const auto end = std::remove(argv + 1, argv + argc, std::string_view("--no_tables"));
    // Must come before argc is changed. std::remove returns the old end when the flag was absent;
    // with the program name, --no_tables and one other argument, it returns argv + 2 instead of
    // argv + 3.
    const bool tables = end == argv + argc;
    argc = static_cast<int>(end - argv);
    if (tables) {
        printTables();
    }
    // By now argc no longer covers --no_tables, so the library sees only the arguments that were
    // kept.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
