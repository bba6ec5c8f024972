// Whole levels to DXT1 or DXT5 blocks: one block per started 4 x 4 area,
// block rows top to bottom and blocks left to right, with a block that
// reaches past the right or bottom edge repeating the last column or row,
// so that the texels a decoder drops lie close to the ones it keeps, and
// marking them as outside so that they cost the fit nothing. A chain is
// split into runs of block rows that worker threads take in turn; every
// block lands at its own place, so the output is the same for any number of
// threads. The stop token is looked at before every block row, and the
// progress callback hears of every block row done, one call at a time,
// from whichever thread encoded it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stop_token>
#include <vector>

#include "nvdxt/BlockEncoder.h"
#include "nvdxt/RgbaImage.h"

namespace texmill::dxt {

// A run ended by its caller's stop request; nothing was written.
class CompressCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "compression cancelled"; }
};

using LevelBlocks = std::vector<std::uint8_t>;

// Blocks done and blocks in the whole chain.
using ProgressCallback = std::function<void(std::int64_t done, std::int64_t total)>;

// How a caller follows and stops a long run; both members may be left empty.
struct CompressControl {
    std::stop_token stop;
    ProgressCallback progress;
};

// The 16 pixels of block (bx, by), edge pixels repeated, into `texels`.
void LoadBlock(const RgbaImage& level, int bx, int by, BlockTexels& texels);

// Every level of `chain`, on `threads` threads (1 runs on the caller's).
// Throws CompressCancelled once a stop was requested, after every thread
// has stopped.
std::vector<LevelBlocks> EncodeChain(const std::vector<RgbaImage>& chain,
                                     const EncodeOptions& options, int threads,
                                     const CompressControl& control = {});

}  // namespace texmill::dxt
