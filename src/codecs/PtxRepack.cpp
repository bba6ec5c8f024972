/*
 * Copies the blocks of a DXT5 DDS file into a block-compressed PTX file. CheckCompressorOutput
 * must run first: it refuses unfit input with a DecodeError and returns the DdsChain that
 * WriteCompressedPTX follows without checking it again. The copy reads the source strictly in
 * order after one seek, so the sides it derives per level must match those that chainBytes used
 * for the size check.
 */
#include "codecs/PtxRepack.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "codecs/TextureLevels.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/PixelFormat.h"
#include "codecs/formats/PtxHeader.h"
#include "image/ImageSides.h"
#include "util/DecodeError.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

// The compressor writes DXT5 only; a PTX file without alpha keeps the
// colour half of each block, which is a DXT1 block.
constexpr PixelFormat kCompressorFormat = PixelFormat::Dxt5;
constexpr std::size_t kDxt5Block = 16;
constexpr std::size_t kColourHalf = 8;

std::uint64_t blocksOf(int width, int height) {
    return LevelBytes(kCompressorFormat, width, height) / kDxt5Block;
}

// Bytes of the first `levels` levels of a width x height DXT5 chain.
std::uint64_t chainBytes(int width, int height, int levels) {
    std::uint64_t bytes = 0;
    for (int level = 0; level < levels; ++level) {
        bytes += LevelBytes(kCompressorFormat, LevelSide(width, level), LevelSide(height, level));
    }
    return bytes;
}

// The text continues the sentence begun here, so callers start it with a verb.
[[noreturn]] void refuse(Refusal reason, const std::string& text) {
    throw DecodeError(reason, "The compressor's output " + text);
}

}  // namespace

// With 11 mip maps for a side of 1024, 8 levels are copied and the last has side 8. A setting of 5
// then gives 5, while 10 exceeds 8 and is ignored. A count of 2 gives -1, which the clamp lifts to
// 1.
int CompressedLevelCount(int ddsMipCount, int mipSetting) {
    // At least 1 even for a count of 0, since std::clamp needs an upper bound that is not below
    // its lower one.
    const int available = std::max(1, ddsMipCount);
    int levels = ddsMipCount - 3;
    if (mipSetting > 0 && mipSetting <= levels) {
        levels = mipSetting;
    }
    return std::clamp(levels, 1, available);
}

DdsChain CheckCompressorOutput(ByteSource& dds, int width, int height, int mipSetting) {
    const DdsDescription described = DescribeDds(dds);
    // Tested before the magic and the other fields, so a file cut short is reported as truncated
    // and not as the wrong kind.
    if (described.headerBytes < dds::kHeaderBytes) {
        refuse(Refusal::HeaderTruncated, "is too short for a DDS header: it has only " +
                                             ByteCount(described.headerBytes) + ".");
    }
    const DdsHeader& header = described.header;
    if (!header.magic) {
        refuse(Refusal::UnsupportedKind, "is not a DDS file.");
    }
    // The compressor marks its blocks by the games' code.
    if (!described.gamesCode || described.layout->format != kCompressorFormat) {
        refuse(Refusal::UnsupportedKind,
               "holds \"" + std::string(header.code.begin(), header.code.end()) +
                   "\" blocks, not " + FormatName(kCompressorFormat) + ".");
    }
    if (header.width != static_cast<std::uint32_t>(width) ||
        header.height != static_cast<std::uint32_t>(height)) {
        refuse(Refusal::Damaged, "is " +
                                     SidesText(static_cast<int>(header.width & 0xFFFF),
                                               static_cast<int>(header.height & 0xFFFF)) +
                                     " pixels, not " + SidesText(width, height) + ".");
    }
    DdsChain chain{width, height, static_cast<std::int32_t>(header.mipMapCount), 0};
    const int fullChain = FullChainLength(width, height);
    // The count was cast to a signed number, so both ends of the range are tested.
    if (chain.mipCount < 0 || chain.mipCount > fullChain) {
        refuse(Refusal::Damaged, "announces " + std::to_string(chain.mipCount) +
                                     " mip levels, where a " + SidesText(width, height) +
                                     " image has at most " + std::to_string(fullChain) + ".");
    }
    chain.levels = CompressedLevelCount(chain.mipCount, mipSetting);
    const int levels = chain.levels;
    // Only the levels to be copied have to be present; the smaller ones left out of the PTX file
    // may be missing.
    const std::uint64_t needed = dds::kHeaderBytes + chainBytes(width, height, levels);
    if (dds.size() < needed) {
        refuse(Refusal::PayloadTruncated, "is too short: its " + std::to_string(levels) +
                                              " levels need " + ByteCount(needed) +
                                              " but it has only " + ByteCount(dds.size()) + ".");
    }
    return chain;
}

void WriteCompressedPTX(ByteSource& dds, const DdsChain& chain, bool hasAlpha,
                        const FadeColour& fade, ByteSink& sink, PtxPacking packing) {
    const int levels = chain.levels;
    WritePtxHeader(ptx::kBlockCompressed, hasAlpha, chain.width, chain.height, levels, fade, sink);

    // The levels lie back to back after the header, so this one seek is enough as long as each
    // level is read to its last block.
    dds.seek(dds::kHeaderBytes);
    // One batch of 256 blocks, 4096 bytes, reused for all levels.
    std::array<std::uint8_t, kDxt5Block * 256> blocks{};
    // One whole level, so that it can be packed: at most 4 MiB, a
    // 2048 x 2048 level of DXT5 blocks.
    std::vector<std::uint8_t> level;
    int width = chain.width;
    int height = chain.height;
    for (int index = 0; index < levels; ++index) {
        // Counts source blocks of 16 bytes whatever is kept of them. A 16 x 8 level has 8 blocks:
        // 128 bytes are read, and 64 are kept without alpha.
        std::uint64_t remaining = blocksOf(width, height);
        const std::size_t kept = hasAlpha ? kDxt5Block : kColourHalf;
        level.clear();
        level.reserve(static_cast<std::size_t>(remaining) * kept);
        while (remaining > 0) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining, 256));
            const auto batch = std::span(blocks).first(count * kDxt5Block);
            // The size was checked earlier, but a read can still come up short. The sink then
            // already holds the header and any earlier levels, so the output is incomplete when
            // this throws.
            if (ReadAvailable(dds, batch) != batch.size()) {
                refuse(Refusal::PayloadTruncated, "ended while its blocks were copied.");
            }
            for (std::size_t b = 0; b < count; ++b) {
                const auto block = batch.subspan(b * kDxt5Block, kDxt5Block);
                // A DXT5 block stores its 8 alpha bytes first, so the colour half is the second
                // one.
                const auto keptBytes = hasAlpha ? block : block.subspan(kColourHalf);
                level.insert(level.end(), keptBytes.begin(), keptBytes.end());
            }
            remaining -= count;
        }
        WritePtxLevel(level, packing, sink);
        // Halves round down and stop at 1: 16 x 4 is followed by 8 x 2, 4 x 1 and 2 x 1.
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}

}  // namespace texmill
