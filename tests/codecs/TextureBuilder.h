// Test-side builders of PTX and DDS files: a header description and the
// first level's data in, the file's bytes out. Every field the readers look
// at can be set to any value, including impossible ones.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/FadeColour.h"

namespace texmill::test {

struct PtxDescription {
    std::uint8_t type = 1;
    std::uint8_t depth = 32;
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint8_t levelCount = 1;
    FadeColour fade;
    // Written as the level record's packed size; 0 for a plain level.
    std::int32_t packedSize = 0;
    // The level record's payload size; the data's length when not given.
    std::optional<std::uint32_t> payloadSizeField;
};

// Header, level record, then `levelData` as it stands in the file.
std::vector<std::uint8_t> BuildPtx(const PtxDescription& description,
                                   std::span<const std::uint8_t> levelData);

// The same with `payload` LZSS-packed by the test packer and the record's
// packed size set to the stream's length.
std::vector<std::uint8_t> BuildPackedPtx(PtxDescription description,
                                         std::span<const std::uint8_t> payload);

// The DX10 extension: DXGI code, resource dimension (3: 2D, 4: 3D), misc
// flag (4: cube map) and array size.
struct Dx10Description {
    std::uint32_t dxgiFormat = 98;
    std::uint32_t dimension = 3;
    std::uint32_t miscFlag = 0;
    std::uint32_t arraySize = 1;
};

struct DdsDescription {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t mipMapCount = 1;
    std::string code = "DXT5";
    // Pixel-format flags (4: the code names the format; 0x40 RGB, 0x1 alpha
    // pixels, 0x20000 luminance, 0x2 alpha only), bit count and masks.
    std::uint32_t pixelFlags = 0x4;
    std::uint32_t bitCount = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::uint32_t caps2 = 0;
    // Written after the header when set (give code "DX10" to match).
    std::optional<Dx10Description> dx10 = std::nullopt;
};

// "DDS " magic, a 124-byte header with the described fields, the DX10
// extension when described, then `blocks`.
std::vector<std::uint8_t> BuildDds(const DdsDescription& description,
                                   std::span<const std::uint8_t> blocks);

}  // namespace texmill::test
