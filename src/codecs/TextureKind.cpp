/*
 * Matches a file's leading bytes against the DDS codes first, then falls back on the PTX header's
 * own test.
 */
#include "codecs/TextureKind.h"

#include "codecs/DdsHeader.h"
#include "codecs/PtxHeader.h"

namespace texmill {

std::string DdsCode(std::span<const std::uint8_t> firstBytes) {
    // Taking a subspan past the end is undefined, so 87 bytes give "" and 88 are enough.
    if (firstBytes.size() < dds::kFourCC + 4) {
        return "";
    }
    const auto code = firstBytes.subspan(dds::kFourCC, 4);
    return std::string(code.begin(), code.end());
}

std::string ClassifyTexture(std::span<const std::uint8_t> firstBytes) {
    const std::string code = DdsCode(firstBytes);
    if (code == "DXT1" || code == "DXT3" || code == "DXT5") {
        return "DXT";
    }
    // The size test must come first, because indexing a span is unchecked.
    if (firstBytes.size() >= 2 &&
        IsPtxTypeAndDepth(firstBytes[ptx::kType], firstBytes[ptx::kDepth])) {
        return "PTX";
    }
    return "";
}

}  // namespace texmill
