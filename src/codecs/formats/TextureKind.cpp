/*
 * Recognises a texture's container and pixel format from its first bytes, trying the DDS code
 * before the weaker PTX type and depth test.
 */
#include "codecs/formats/TextureKind.h"

#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/PtxHeader.h"

namespace texmill {

const char* ContainerName(Container container) {
    return container == Container::Ptx ? "PTX" : "DDS";
}

std::optional<TextureKind> ClassifyTexture(std::span<const std::uint8_t> firstBytes) {
    if (const std::optional<PixelFormat> format = DdsFormat(firstBytes)) {
        return TextureKind{Container::Dds, *format};
    }
    // The size test comes first so that a shorter span is never indexed.
    if (firstBytes.size() >= 2 &&
        IsPtxTypeAndDepth(firstBytes[ptx::kType], firstBytes[ptx::kDepth])) {
        return TextureKind{Container::Ptx,
                           PtxFormat(firstBytes[ptx::kType], firstBytes[ptx::kDepth])};
    }
    return std::nullopt;
}

}  // namespace texmill
