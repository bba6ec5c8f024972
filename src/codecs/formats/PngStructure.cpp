#include "codecs/formats/PngStructure.h"

#include <algorithm>
#include <array>
#include <string>

#include "image/ImageSides.h"
#include "util/DecodeError.h"

namespace texmill {

namespace {

constexpr std::array<std::uint8_t, png::kSignatureBytes> kSignature = {0x89, 'P',  'N',  'G',
                                                                       '\r', '\n', 0x1A, '\n'};

std::uint32_t readBigU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

bool isType(std::span<const std::uint8_t> bytes, std::size_t at, const char* type) {
    return std::equal(type, type + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

int channelsOf(int colourType) {
    switch (colourType) {
        case 2:
            return 3;  // RGB
        case 4:
            return 2;  // grey and alpha
        case 6:
            return 4;  // RGBA
        default:
            return 1;  // grey, palette
    }
}

// Deflate's stored blocks add 5 bytes per 65535, zlib 6 bytes around the
// stream; a plain Huffman coding of incompressible data costs at most one
// bit more per byte. Twice the raw size and a little room is far more than
// any encoder writes.
std::uint64_t largestHonestData(std::uint64_t raw) {
    return raw * 2 + 4096;
}

}  // namespace

bool IsPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

std::uint64_t PngRawBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) *
                                  static_cast<std::uint64_t>(channelsOf(colourType)) *
                                  static_cast<std::uint64_t>(bitDepth);
    const std::uint64_t rows = (1 + (rowBits + 7) / 8) * height;
    // Adam7 splits each row over up to seven passes, each pass row with its
    // own filter byte and rounding up to a whole byte.
    return rows + 7 * (static_cast<std::uint64_t>(height) + 1) * 2;
}

void CheckPngInflation(std::span<const std::uint8_t> bytes) {
    if (!IsPng(bytes)) {
        return;
    }
    std::size_t at = png::kSignatureBytes;
    std::uint64_t raw = 0;
    std::uint64_t data = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    while (bytes.size() - at >= png::kChunkOverhead) {
        const std::uint64_t length = readBigU32(bytes, at + png::kChunkLength);
        const std::size_t dataAt = at + png::kChunkData;
        if (length > bytes.size() - dataAt) {
            break;
        }
        if (isType(bytes, at + png::kChunkType, "IHDR") && length >= png::kHeaderDataBytes &&
            raw == 0) {
            width = readBigU32(bytes, dataAt + png::kWidth);
            height = readBigU32(bytes, dataAt + png::kHeight);
            raw = PngRawBytes(width, height, bytes[dataAt + png::kBitDepth],
                              bytes[dataAt + png::kColourType]);
        } else if (isType(bytes, at + png::kChunkType, "IDAT")) {
            data += length;
        } else if (isType(bytes, at + png::kChunkType, "IEND")) {
            break;
        }
        at = dataAt + static_cast<std::size_t>(length) + 4;
        if (at > bytes.size()) {
            break;
        }
    }
    if (raw != 0 && data > largestHonestData(raw)) {
        throw DecodeError(Refusal::Damaged,
                          "The PNG's image data holds " + ByteCount(data) + " for " +
                              SidesText(width, height) + " pixels, which need at most " +
                              ByteCount(raw) +
                              ": the file is damaged or made to exhaust memory, and is not read.");
    }
}

}  // namespace texmill
