// Blocks that pack smaller, for a bounded loss. A PTX level is packed with
// LZSS over a 4096-byte window, where a repeat of 3 to 18 earlier bytes
// costs 2 bytes and every other byte a byte of its own. Photographs give
// few exact repeats, but many blocks could take the endpoints, the indices
// or the whole colour half of a block just before them, or above them,
// at little cost in error: the repeat then joins the alpha half before it
// (the same in every block of an opaque DXT5 picture) in one long match.
//
// Each block in turn, in file order, takes whichever of its own colour
// half and those borrowed ones gives the least squared error plus lambda
// times the literal bytes it leaves (8, 4 or 0). The error is measured
// under the standard reading (565 endpoints widened by repeating their top
// bits, thirds truncated, midpoints of DXT1 three-colour blocks truncated),
// which is how the PSNR budget is judged; no borrowing may make a three-colour
// block use entry 3. Lambda is
// searched per level, from a geometric ladder, for the largest that keeps
// the level's RGB PSNR within `lossDb` of the plain encoding's. Two rungs
// are probed a round, on two threads where there are, each on its own copy
// of the blocks, so the result does not depend on the number of threads.
#pragma once

#include "nvdxt/BlockEncoder.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/RgbaImage.h"

namespace texmill::dxt {

// Reworks `blocks`, the level `level` encoded in `format`.
void BorrowEarlierColour(const RgbaImage& level, BlockFormat format, double lossDb, int threads,
                         LevelBlocks& blocks);

}  // namespace texmill::dxt
