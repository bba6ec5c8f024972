// Counting the colour blocks of a DXT level on which this program's
// decoding and the usual one differ. The count is what a finding gives, so
// the scan keeps numbers only, never the blocks.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/check/CheckedFile.h"
#include "codecs/formats/PixelFormat.h"

namespace texmill {

struct ColourScan {
    explicit ColourScan(PixelFormat layout) : layout(layout) {}

    // Counts the whole blocks of `wholeBlocks`; a cut block at the end is
    // not counted.
    void add(std::span<const std::uint8_t> wholeBlocks);

    PixelFormat layout;
    std::uint64_t blocks = 0;
    std::uint64_t disagreeing = 0;
};

// Scans the whole blocks among `count` bytes at `offset` of the file, as
// far as the file goes, a chunk of 4096 blocks at a time.
void ScanStoredBlocks(CheckedFile& file, ColourScan& scan, std::uint64_t offset,
                      std::uint64_t count);

}  // namespace texmill
