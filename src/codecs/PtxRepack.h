// The block-compressed PTX writer's core: it copies the DXT5 blocks of a
// compressor's DDS file, level by level, into a PTX file, dropping the
// alpha halves for an image without alpha. No block is decoded or encoded.
// The whole DDS is checked before anything is written: its magic, its kind,
// its sides, and that it holds every block of every level copied. A level
// with a side below 4 takes one block per started 4 x 4 area, as the DDS
// stores it, so the next level is read from the right place, and every
// level record states exactly the bytes that follow it.
#pragma once

#include <cstdint>

#include "codecs/PtxLevelWrite.h"
#include "image/FadeColour.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"

namespace texmill {

struct DdsChain {
    int width = 0;
    int height = 0;
    // As the header gives it; a count of 0 (no mip maps flagged) is one level.
    int mipCount = 0;
    // The levels to copy (CompressedLevelCount).
    int levels = 0;
};

// Levels copied: the DDS's mip count less 3 (the chain down to the level
// whose larger side is 8, for a chain down to 1 x 1), or the setting when
// it is not 0 and not larger; at least 1 and at most the levels there are.
int CompressedLevelCount(int ddsMipCount, int mipSetting);

// Checks the compressor's output against the image it was given and decides
// the levels to copy; throws DecodeError saying what is wrong. Reads from
// offset 0.
DdsChain CheckCompressorOutput(ByteSource& dds, int width, int height, int mipSetting);

// Writes the PTX file from the checked DDS: type 1, depth 32 or 24, the
// sides, the level count and the fade colour, then each level's record and
// its blocks, plain or, asked to, packed where that makes them smaller.
void WriteCompressedPTX(ByteSource& dds, const DdsChain& chain, bool hasAlpha,
                        const FadeColour& fade, ByteSink& sink,
                        PtxPacking packing = PtxPacking::Plain);

}  // namespace texmill
