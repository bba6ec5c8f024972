// Reading a PTX or DDS file's levels into a description: the container,
// the pixel format, the sides, the levels read (unpacked, back to back in
// the caller's buffer) and what the header says beside them. Each container
// is read here and only here, its levels found by the one walk of
// LevelWalk.h, under a named policy whose row of rules (ReadPolicy.h) says
// which fields count, what is refused and which formats are taken.
//
// Everything is checked and read into the caller's buffers before anything
// else happens, so a refusal (a DecodeError naming what is wrong) leaves no
// half-done work behind.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/ReadPolicy.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/DdsPixels.h"
#include "codecs/formats/LevelWalk.h"
#include "codecs/formats/PixelFormat.h"
#include "codecs/formats/PixelMasks.h"
#include "codecs/formats/TextureKind.h"
#include "image/FadeColour.h"
#include "util/ByteSource.h"

namespace texmill {

struct TextureLevels {
    Container container = Container::Ptx;
    PixelFormat format = PixelFormat::Dxt1;
    // For PixelFormat::Masked: what each channel's bits are.
    PixelMasks masks;
    // The stored texels have alpha: a 32-bit PTX, a DXT3, DXT5 or BC7 file,
    // masked pixels with an alpha mask.
    bool hasAlpha = false;
    int width = 0;
    int height = 0;
    // The header's level or mip-map count as the policy reads it.
    int statedLevels = 0;
    // The levels read: 1 under Viewer, the chain under EveryLevel and Copy, none under
    // Strict.
    int levels = 0;
    // As written in a PTX header; black for DDS files.
    FadeColour fade;
    // The first level's packed size in a PTX file; 0 when stored plain (or
    // when no level was read).
    std::int32_t packedSize = 0;
    // Every level read, unpacked, largest first, back to back.
    std::span<const std::uint8_t> bytes;

    // Level `level` (0 the largest) of `bytes`, and its size.
    std::span<const std::uint8_t> level(int level) const;
    std::size_t levelBytes(int level) const;
};

// A buffer a reading fills: a fixed span, whose size is its limit, or a
// vector the reading sizes to what the file needs, up to a limit. A file a
// fixed buffer refuses as too big is refused by a grown one of the same
// limit, in the same words, so sizing memory to the file changes no
// outcome.
class LevelSpace {
public:
    LevelSpace() = default;
    LevelSpace(std::span<std::uint8_t> fixed) : fixed_(fixed), limit_(fixed.size()) {}
    // Anything that is a span of bytes: a vector, an array, a buffer's span.
    template <typename Bytes>
    requires std::convertible_to<Bytes&&, std::span<std::uint8_t>> LevelSpace(Bytes&& fixed)
        : LevelSpace(std::span<std::uint8_t>(fixed)) {}
    LevelSpace(std::vector<std::uint8_t>& grown, std::size_t limit)
        : grown_(&grown), limit_(limit) {}

    std::size_t limit() const { return limit_; }
    // The first `bytes` (at most the limit); a grown vector takes that size,
    // which moves what an earlier call returned.
    std::span<std::uint8_t> first(std::size_t bytes);

private:
    std::span<std::uint8_t> fixed_;
    std::vector<std::uint8_t>* grown_ = nullptr;
    std::size_t limit_ = 0;
};

// The most bytes a chain read anywhere unpacks to: every level of a
// 2048 x 2048 image at four bytes a pixel, the limit of a chain's `out`.
std::size_t LargestChainBytes();

// Where the levels go: `out` takes them unpacked, `packedWork` one packed
// PTX stream at a time (its limit is the largest stream taken).
struct LevelBuffers {
    LevelSpace out;
    LevelSpace packedWork;
};

// Both read from the file's current position, which the caller sets to 0,
// under Viewer, EveryLevel or Copy. The programs reach them through ReadTextureLevels,
// below, which classifies the file first; only the container readers of
// Zentra_PTX_Decode.h and the PTX fuzz target call them directly.
TextureLevels ReadPtxLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers);
// `classified` is the format the caller classified the file as by one of
// the DXT codes, or nullopt for a file the header describes; it is used
// where the policy's DDS formats are DdsFormatRule::Classified.
TextureLevels ReadDdsLevels(ByteSource& file, ReadPolicy policy,
                            std::optional<PixelFormat> classified, LevelSpace out);

// A DDS file's preamble under the strict policy.
struct DdsDescription {
    // Bytes of the 128-byte header the file holds; the rest is empty unless
    // all 128 are there.
    std::size_t headerBytes = 0;
    DdsHeader header;
    // The format and where the first level starts.
    std::optional<DdsPixelLayout> layout;
    // Whether the format comes from one of the DXT codes rather than from the
    // rest of the header.
    bool gamesCode = false;
    // Why the format cannot be read, when `layout` is empty.
    std::string refusal;
};

// Describes the DDS preamble read from offset 0 (up to 148 bytes). Only a
// failing source throws.
DdsDescription DescribeDds(ByteSource& file);

// What a file is read as under Copy, from its first bytes (up to 148):
// ClassifyTexture's answer, or a DDS file whose DX10 extension names BC1-BC3
// blocks; nullopt for anything else, which reading then refuses by name.
std::optional<TextureKind> ClassifyForCopy(std::span<const std::uint8_t> firstBytes);

// Classifies the file from its first bytes as the open command does, then
// reads it from offset 0 under `policy`.
TextureLevels ReadTextureLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers);

// Where every level of a file lies under a policy, found from the header
// and the level records without reading level data.
struct LevelPlan {
    // The header's facts; `levels` as the policy counts them, `bytes` empty.
    TextureLevels header;
    // Level i's record and data, for each of header.levels.
    std::vector<LevelSpan> spans;
};

// Refuses, in ReadTextureLevels' words and order, everything it would
// refuse short of reading level data: the header, the count, a chain above
// `outLimit` bytes, each level's record, packed size (above `packedLimit`
// or beyond the file) and data the file cuts short. What a packed level
// unpacks to is only known when ReadPlannedLevel reads it.
LevelPlan PlanTextureLevels(ByteSource& file, ReadPolicy policy, std::size_t outLimit,
                            std::uint64_t packedLimit);

// Reads level `index` of `plan` alone into `buffers.out` (unpacking it
// through `buffers.packedWork`), refusing it as ReadTextureLevels would.
std::span<const std::uint8_t> ReadPlannedLevel(ByteSource& file, ReadPolicy policy,
                                               const LevelPlan& plan, int index,
                                               LevelBuffers buffers);

}  // namespace texmill
