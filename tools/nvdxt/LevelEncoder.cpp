/*
 * Encodes a whole mip chain to DXT blocks on several threads. EncodeChain sizes one output buffer
 * per level, cuts the chain into runs of block rows and lets the threads draw runs from a shared
 * atomic counter. For each block of a run the texels are loaded and encoded straight into their
 * final place, so the buffers need no lock; only the progress count does. Stop requests are polled
 * between rows, and a stopped encode throws only after every helper is joined.
 */
#include "nvdxt/LevelEncoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace texmill::dxt {

namespace {

// Rounds up: a side of 1 to 4 gives one block, a side of 5 gives two.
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
        // A level 2048 wide has 512 blocks across and so gets 4 rows a run. The lower bound of 1
        // matters for levels more than kBlocksPerRun blocks wide, where a step of 0 would keep the
        // loop below from advancing.
        const int rowsPerRun = std::max(1, kBlocksPerRun / across);
        for (int row = 0; row < rows; row += rowsPerRun) {
            runs.push_back({level, row, std::min(rowsPerRun, rows - row)});
        }
    }
    return runs;
}

// What the threads share while they encode a chain.
class ChainProgress {
public:
    ChainProgress(const CompressControl& control, std::int64_t total)
        : control_(control), total_(total) {}

    bool stopped() const { return control_.stop.stop_requested(); }

    void rowDone(int blocks) {
        if (!control_.progress) {
            return;
        }
        // The lock covers both the sum and the callback, so reported counts only rise; a slow
        // callback holds up other threads that finish a row.
        const std::lock_guard lock(mutex_);
        done_ += blocks;
        control_.progress(done_, total_);
    }

private:
    const CompressControl& control_;
    std::int64_t total_;
    std::int64_t done_ = 0;
    std::mutex mutex_;
};

void encodeRun(const RgbaImage& level, const RowRun& run, const EncodeOptions& options,
               LevelBlocks& blocks, ChainProgress& progress) {
    const int across = blocksAcross(level.width);
    const std::size_t blockBytes = static_cast<std::size_t>(BlockBytes(options.format));
    BlockTexels texels;
    for (int by = run.firstRow; by < run.firstRow + run.rowCount; ++by) {
        if (progress.stopped()) {
            return;
        }
        for (int bx = 0; bx < across; ++bx) {
            LoadBlock(level, bx, by, texels);
            // Blocks are numbered row by row: with 5 across, block (3, 2) is number 13 and, at 8
            // bytes a block, starts at byte 104.
            const std::size_t index = static_cast<std::size_t>(by) * across + bx;
            EncodeBlock(texels, options, blocks.data() + blockBytes * index);
        }
        progress.rowDone(across);
    }
}

}  // namespace

void LoadBlock(const RgbaImage& level, int bx, int by, BlockTexels& texels) {
    for (int j = 0; j < 4; ++j) {
        const int y = std::min(4 * by + j, level.height - 1);
        for (int i = 0; i < 4; ++i) {
            const int x = std::min(4 * bx + i, level.width - 1);
            std::memcpy(texels.rgba + 4 * (4 * j + i), level.pixel(x, y), 4);
            // Tested on the unclamped position: in a level 5 wide, block 1 reads column 4 four
            // times, but only its first column counts as inside.
            texels.inside[4 * j + i] = 4 * bx + i < level.width && 4 * by + j < level.height;
        }
    }
}

std::vector<LevelBlocks> EncodeChain(const std::vector<RgbaImage>& chain,
                                     const EncodeOptions& options, int threads,
                                     const CompressControl& control) {
    std::vector<LevelBlocks> levels;
    levels.reserve(chain.size());
    std::int64_t totalBlocks = 0;
    for (const RgbaImage& level : chain) {
        const std::size_t blocks = static_cast<std::size_t>(blocksAcross(level.width)) *
                                   static_cast<std::size_t>(blocksAcross(level.height));
        // Every buffer has its full size before a thread starts, so none moves while blocks are
        // written into it.
        levels.emplace_back(blocks * static_cast<std::size_t>(BlockBytes(options.format)));
        totalBlocks += static_cast<std::int64_t>(blocks);
    }
    const std::vector<RowRun> runs = splitIntoRuns(chain);
    ChainProgress progress(control, totalBlocks);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic increment gives each run to one thread; counting past the last run is
        // harmless and ends the loop.
        for (std::size_t i = next++; i < runs.size() && !progress.stopped(); i = next++) {
            encodeRun(chain[runs[i].level], runs[i], options, levels[runs[i].level], progress);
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
    // The calling thread works too, so the chain gets done even if no helper could be started.
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    // A stop that arrives after the last block still throws, and the finished levels are dropped.
    if (progress.stopped()) {
        throw CompressCancelled();
    }
    return levels;
}

}  // namespace texmill::dxt
