// Every level of a PTX or DDS file, read without decoding, and the copying
// of block chains between the two kinds. A PTX file holds after its 16-byte
// header one record per level (payload size, packed size) followed by the
// level's bytes, LZSS-packed when the packed size is not 0; a DDS file holds
// its levels back to back after the 128-byte preamble. Level n is
// max(1, W >> n) x max(1, H >> n); a block-compressed level takes one block
// per started 4 x 4 area, an uncompressed PTX level four bytes a pixel.
//
// Choices that are ours: the sides are taken from the whole 32-bit fields
// and must be 1 to 2048; a level count of 0 means one level (as a DDS
// without mip maps) and a count above the full chain for the sides is
// refused; a PTX record's payload size must equal the level's size, or the
// next level could not be found; bytes after the last level are ignored.
// Everything is checked and read into the caller's buffer before anything
// is written, so a refused file never leaves half an output behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/BlockLevel.h"
#include "codecs/FadeColour.h"
#include "codecs/ImageSides.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"

namespace texmill {

enum class ChainFormat { Ptx, Dds };

struct LevelChain {
    ChainFormat format = ChainFormat::Ptx;
    // The blocks' layout; none for an uncompressed PTX (B, G, R, A pixels).
    std::optional<BlockLayout> layout;
    // True for a 32-bit PTX and for DXT3 and DXT5 files.
    bool hasAlpha = false;
    int width = 0;
    int height = 0;
    int levels = 0;
    // As written in a PTX header; black for DDS files.
    FadeColour fade;
    // Every level unpacked, largest first, back to back.
    std::span<const std::uint8_t> bytes;
};

// Bytes of one level of the chain's kind.
std::size_t ChainLevelSize(const std::optional<BlockLayout>& layout, int width, int height);
// Where level `level` starts in LevelChain::bytes, and its bytes.
std::span<const std::uint8_t> ChainLevel(const LevelChain& chain, int level);

// What the first bytes of a file (up to 128) say: PTX or DDS, and the block
// layout; nullopt for neither. Nothing is checked beyond the kind.
struct ChainKind {
    ChainFormat format = ChainFormat::Ptx;
    std::optional<BlockLayout> layout;
};
std::optional<ChainKind> ProbeChainKind(std::span<const std::uint8_t> firstBytes);

// Reads every level of a PTX or DDS file (told apart as the readers do)
// into `out`, unpacking packed PTX levels through `packedWork`. Throws
// DecodeError naming what is wrong: not a texture, a DDS kind other than
// DXT1, DXT3 or DXT5, impossible sides or level counts, a record whose size
// disagrees with its level, truncated or badly packed levels, or a chain
// larger than `out`. Reads from offset 0.
LevelChain ReadLevelChain(ByteSource& file, std::span<std::uint8_t> out,
                          std::span<std::uint8_t> packedWork);

// The levels to copy: all of them, or `mipSetting` when it is not 0 and
// smaller.
int CopiedLevelCount(int levels, int mipSetting);

// A block-compressed PTX (type 1, depth 24 for DXT1 and 32 for DXT5) with
// the first `levels` levels of a DXT1 or DXT5 chain, each level plain. A
// DXT3 or uncompressed chain is refused with DecodeError (UnsupportedKind).
void WritePtxBlocks(const LevelChain& chain, int levels, const FadeColour& fade, ByteSink& sink);

// A DDS file with a standard 128-byte preamble and the first `levels`
// levels of a DXT1, DXT3 or DXT5 chain. An uncompressed chain is refused.
void WriteDdsBlocks(const LevelChain& chain, int levels, ByteSink& sink);

}  // namespace texmill
