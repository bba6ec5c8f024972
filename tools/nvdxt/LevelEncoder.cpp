#include "nvdxt/LevelEncoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace texmill::dxt {

namespace {

int blocksAcross(int side) {
    return (side + 3) / 4;
}

// A run of block rows of one level: about the same work as every other run,
// small enough that two threads finish close together.
struct RowRun {
    std::size_t level;
    int firstRow;
    int rowCount;
};

constexpr int kBlocksPerRun = 2048;

std::vector<RowRun> splitIntoRuns(const std::vector<RgbaImage>& chain) {
    std::vector<RowRun> runs;
    for (std::size_t level = 0; level < chain.size(); ++level) {
        const int across = blocksAcross(chain[level].width);
        const int rows = blocksAcross(chain[level].height);
        const int rowsPerRun = std::max(1, kBlocksPerRun / across);
        for (int row = 0; row < rows; row += rowsPerRun) {
            runs.push_back({level, row, std::min(rowsPerRun, rows - row)});
        }
    }
    return runs;
}

void encodeRun(const RgbaImage& level, const RowRun& run, const EncodeOptions& options,
               LevelBlocks& blocks) {
    const int across = blocksAcross(level.width);
    std::uint8_t texels[64];
    for (int by = run.firstRow; by < run.firstRow + run.rowCount; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            LoadBlock(level, bx, by, texels);
            const std::size_t index = static_cast<std::size_t>(by) * across + bx;
            EncodeDxt5Block(texels, options, blocks.data() + 16 * index);
        }
    }
}

}  // namespace

void LoadBlock(const RgbaImage& level, int bx, int by, std::uint8_t* texels) {
    for (int j = 0; j < 4; ++j) {
        const int y = std::min(4 * by + j, level.height - 1);
        for (int i = 0; i < 4; ++i) {
            const int x = std::min(4 * bx + i, level.width - 1);
            std::memcpy(texels + 4 * (4 * j + i), level.pixel(x, y), 4);
        }
    }
}

std::vector<LevelBlocks> EncodeChain(const std::vector<RgbaImage>& chain,
                                     const EncodeOptions& options, int threads) {
    std::vector<LevelBlocks> levels;
    levels.reserve(chain.size());
    for (const RgbaImage& level : chain) {
        levels.emplace_back(static_cast<std::size_t>(blocksAcross(level.width)) *
                            static_cast<std::size_t>(blocksAcross(level.height)) * 16);
    }
    const std::vector<RowRun> runs = splitIntoRuns(chain);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < runs.size(); i = next++) {
            encodeRun(chain[runs[i].level], runs[i], options, levels[runs[i].level]);
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads only take longer
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return levels;
}

}  // namespace texmill::dxt
