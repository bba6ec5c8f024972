// Colour blocks are judged by what the decoders show: in DXT3 and DXT5 only
// c0 < c1 with a texel on a middle colour differs (c0 == c1 decodes alike
// in both modes); in DXT1 the three-colour mode is standard, and only
// index 3, transparent black elsewhere, differs.
#include "codecs/check/ColourScan.h"

#include <algorithm>
#include <vector>

#include "util/LittleEndian.h"

namespace texmill {

namespace {

// Stored blocks are read this many at a time, so a large level never sits
// in memory whole.
constexpr std::size_t kBlocksPerChunk = 4096;

bool disagrees(PixelFormat layout, const std::uint8_t* colour) {
    const unsigned c0 = colour[0] | colour[1] << 8;
    const unsigned c1 = colour[2] | colour[3] << 8;
    const std::uint32_t indices = readU32(std::span(colour, 8), 4);
    if (layout == PixelFormat::Dxt1) {
        // Index 3 of the three-colour mode: a pair of set bits.
        return c0 <= c1 && (indices & (indices >> 1) & 0x55555555u) != 0;
    }
    // Indices 2 and 3, the middle colours: the high bit of a pair.
    return c0 < c1 && (indices & 0xAAAAAAAAu) != 0;
}

}  // namespace

void ColourScan::add(std::span<const std::uint8_t> wholeBlocks) {
    const std::size_t bytes = FormatInfo(layout).blockBytes;
    const std::size_t colourAt = layout == PixelFormat::Dxt1 ? 0 : 8;
    for (std::size_t at = 0; at + bytes <= wholeBlocks.size(); at += bytes) {
        ++blocks;
        if (disagrees(layout, wholeBlocks.data() + at + colourAt)) {
            ++disagreeing;
        }
    }
}

void ScanStoredBlocks(CheckedFile& file, ColourScan& scan, std::uint64_t offset,
                      std::uint64_t count) {
    const std::size_t blockBytes = FormatInfo(scan.layout).blockBytes;
    const std::size_t chunk = kBlocksPerChunk * blockBytes;
    count = std::min(count, file.remainingAt(offset));
    count -= count % blockBytes;
    while (count > 0) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk));
        const std::vector<std::uint8_t> bytes = file.readAt(offset, take);
        scan.add(bytes);
        if (bytes.size() < take) {
            return;
        }
        offset += take;
        count -= take;
    }
}

}  // namespace texmill
