// Test-side builders of PTX and DDS files: a header description and the
// first level's data in, the file's bytes out. Every field the readers look
// at can be set to any value, including impossible ones.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/FadeColour.h"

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

struct DdsDescription {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t mipMapCount = 1;
    std::string code = "DXT5";
};

// "DDS " magic, a 124-byte header with the described fields, then `blocks`.
std::vector<std::uint8_t> BuildDds(const DdsDescription& description,
                                   std::span<const std::uint8_t> blocks);

}  // namespace texmill::test
