// The uncompressed PTX writer: the header, then for every level its record
// and its pixels as blue, green, red, alpha bytes, rows from the top. The
// levels after the first are built in the store's mip planes by averaging
// 2 x 2 cells of the level before, each plane on its own, rounding down;
// without alpha the alpha plane holds 0 throughout. Nothing is packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/FadeColour.h"
#include "image/ImageStore.h"
#include "util/ByteSink.h"

namespace texmill {

struct PtxWriteSettings {
    // The mip-level setting: 0 for the default count; a value above the
    // default count also gives the default.
    int mipLevels = 0;
    FadeColour fade;
};

// The default count halves the larger side until it is 2 or less, one
// level per halving: 8 gives 2 levels, 256 gives 7, 2048 gives 10, and 2,
// 6 and 100 give 1, 2 and 6, so the chain ends with the level whose larger
// side is 3 or 4 (or the image itself when it is that small).
int UncompressedLevelCount(int width, int height, int mipSetting);

// The bytes of a file of `levels` levels of a width x height image.
std::uint64_t UncompressedPtxSize(int width, int height, int levels);

// Writes the store's image; changes nothing in the store but its mip
// planes. Throws CommandError when there is no image.
void WriteUncompressedPTX(ImageStore& store, const PtxWriteSettings& settings, ByteSink& sink);

// One level given whole: R, G, B, A rows, top first, `stride` bytes apart.
struct RgbaRows {
    const std::uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

// Writes levels the caller made (largest first, each half the one before,
// which the caller has checked) as WriteUncompressedPTX writes the levels
// it builds: the same header and records, pixels as B, G, R, A, alpha 0
// throughout without alpha.
void WriteUncompressedPtxLevels(std::span<const RgbaRows> levels, bool hasAlpha,
                                const FadeColour& fade, ByteSink& sink);

}  // namespace texmill
