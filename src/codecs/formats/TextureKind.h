// Telling which container a file is from the bytes at its start (the open
// command reads up to 128), and which pixel format its first level holds.
// DDS when offsets 84..87 hold a four-character code of a block format we
// read, which wins over the PTX test: four exact characters say more than
// two small numbers, even though a PTX file whose pixels happen to spell a
// code is then read as DDS; PTX when the first two bytes are a PTX type and
// depth; nothing for anything else. Bytes the span does not hold never count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/formats/PixelFormat.h"

namespace texmill {

enum class Container { Ptx, Dds };

// "PTX" or "DDS".
const char* ContainerName(Container container);

// How many first bytes the classification looks at.
inline constexpr std::size_t kClassifyBytes = 128;

struct TextureKind {
    Container container = Container::Ptx;
    PixelFormat format = PixelFormat::Dxt1;
};

std::optional<TextureKind> ClassifyTexture(std::span<const std::uint8_t> firstBytes);

}  // namespace texmill
