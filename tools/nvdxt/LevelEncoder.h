// Whole levels to DXT5 blocks: one block per started 4 x 4 area, block rows
// top to bottom and blocks left to right, with a block that reaches past the
// right or bottom edge repeating the last column or row, so that the texels a
// decoder drops lie close to the ones it keeps and cost the fit nothing.
// A chain is split into runs of block rows that worker threads take in turn;
// every block lands at its own place, so the output is the same for any
// number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "nvdxt/BlockEncoder.h"
#include "nvdxt/RgbaImage.h"

namespace texmill::dxt {

using LevelBlocks = std::vector<std::uint8_t>;

// The 16 pixels of block (bx, by), edge pixels repeated, into `texels`.
void LoadBlock(const RgbaImage& level, int bx, int by, std::uint8_t* texels);

// Every level of `chain`, on `threads` threads (1 runs on the caller's).
std::vector<LevelBlocks> EncodeChain(const std::vector<RgbaImage>& chain,
                                     const EncodeOptions& options, int threads);

}  // namespace texmill::dxt
