/*
 * Turns the first bytes of a DDS file into a pixel layout, and that layout into a byte size and a
 * name for messages. DescribeDdsPixels refuses cube maps and volumes, then picks one path by the
 * pixel-format flags: a four-character code, which may lead on to the DX10 extension, or channel
 * masks. A path ends in blocks() or masked(), which set the data offset and the alpha flag
 * together, or in a refusal. No state is kept between calls, but the helpers that read header
 * fields depend on a length check made before them.
 */
#include "codecs/DdsPixels.h"

#include <optional>

#include "codecs/BcLevel.h"
#include "codecs/DdsHeader.h"
#include "codecs/DecodeError.h"
#include "util/LittleEndian.h"

namespace texmill {

namespace {

// Pixel-format flags and the second capability word.
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kAlphaOnly = 0x2;
constexpr std::uint32_t kFourCC = 0x4;
constexpr std::uint32_t kPaletteIndexed = 0x20;
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kLuminance = 0x20000;
constexpr std::uint32_t kCubeMap = 0x200;
constexpr std::uint32_t kVolume = 0x200000;
// The DX10 extension.
constexpr std::uint32_t kTexture3D = 4;
constexpr std::uint32_t kMiscTextureCube = 0x4;

DecodeError unsupported(const std::string& what) {
    return DecodeError(Refusal::UnsupportedKind,
                       "This DDS file holds " + what + ", which cannot be read.");
}

DdsPixelLayout masked(PixelMasks masks, std::size_t dataOffset) {
    DdsPixelLayout format;
    format.pixels = DdsPixels::Masked;
    format.masks = masks;
    format.dataOffset = dataOffset;
    // Alpha follows from the mask alone, so a caller that wants an opaque image passes 0, as the
    // B8G8R8X8 codes do.
    format.hasAlpha = masks.alpha != 0;
    return format;
}

DdsPixelLayout blocks(DdsPixels pixels, std::size_t dataOffset) {
    DdsPixelLayout format;
    format.pixels = pixels;
    format.dataOffset = dataOffset;
    // DXT1 counts as opaque here, although its blocks can mark texels transparent; BC4 and BC5
    // hold one and two channels and no alpha.
    format.hasAlpha =
        pixels == DdsPixels::Dxt3 || pixels == DdsPixels::Dxt5 || pixels == DdsPixels::Bc7;
    return format;
}

// Maps a DXGI code to a layout whose data starts at byte 148, after the extension. Codes not
// listed give nullopt, among them the signed forms 81 (BC4) and 84 (BC5), and the caller puts the
// number in its refusal.
std::optional<DdsPixelLayout> dxgiFormat(std::uint32_t code) {
    using Kind = PixelMasks::Kind;
    constexpr std::size_t at = dds::kExtendedHeaderBytes;
    switch (code) {
        case 70:  // BC1 typeless, UNORM, sRGB
        case 71:
        case 72:
            return blocks(DdsPixels::Dxt1, at);
        case 73:  // BC2
        case 74:
        case 75:
            return blocks(DdsPixels::Dxt3, at);
        case 76:  // BC3
        case 77:
        case 78:
            return blocks(DdsPixels::Dxt5, at);
        case 79:  // BC4 typeless, UNORM
        case 80:
            return blocks(DdsPixels::Bc4, at);
        case 82:  // BC5 typeless, UNORM
        case 83:
            return blocks(DdsPixels::Bc5, at);
        case 97:  // BC7 typeless, UNORM, sRGB
        case 98:
        case 99:
            return blocks(DdsPixels::Bc7, at);
        case 27:  // R8G8B8A8 typeless, UNORM, sRGB
        case 28:
        case 29:
            return masked({Kind::Colour, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, at);
        case 87:  // B8G8R8A8 UNORM, typeless, sRGB
        case 90:
        case 91:
            // Masks apply to the pixel as a little-endian number: stored bytes B, G, R, A put blue
            // in the low byte, 0xFF, and red in 0xFF0000.
            return masked({Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, at);
        case 88:  // B8G8R8X8 UNORM, typeless, sRGB
        case 92:
        case 93:
            return masked({Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0}, at);
        default:
            return std::nullopt;
    }
}

DdsPixelLayout describeDx10(std::span<const std::uint8_t> head) {
    // The 128-byte test in DescribeDdsPixels does not cover the extension's fields at 128 to 147,
    // so the length is tested again before they are read.
    if (head.size() < dds::kExtendedHeaderBytes) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a DDS header with its DX10 extension",
                            dds::kExtendedHeaderBytes, head.size());
    }
    if (readU32(head, dds::kResourceDimension) == kTexture3D) {
        throw unsupported("a volume texture");
    }
    // A single cube states an array size of 1, so the array test below would let it through.
    if ((readU32(head, dds::kMiscFlag) & kMiscTextureCube) != 0) {
        throw unsupported("a cube map");
    }
    const std::uint32_t arraySize = readU32(head, dds::kArraySize);
    // A size of 0 is accepted and read as one texture.
    if (arraySize > 1) {
        throw unsupported("an array of " + std::to_string(arraySize) + " textures");
    }
    const std::uint32_t code = readU32(head, dds::kDxgiFormat);
    const std::optional<DdsPixelLayout> format = dxgiFormat(code);
    if (!format) {
        throw unsupported("pixels of DXGI format " + std::to_string(code));
    }
    return *format;
}

DdsPixelLayout describeFourCC(std::span<const std::uint8_t> head) {
    const auto code = head.subspan(dds::kFourCC, 4);
    const std::string text(code.begin(), code.end());
    if (text == "DX10") {
        return describeDx10(head);
    }
    if (text == "ATI1" || text == "BC4U") {
        return blocks(DdsPixels::Bc4, dds::kHeaderBytes);
    }
    if (text == "ATI2" || text == "BC5U") {
        return blocks(DdsPixels::Bc5, dds::kHeaderBytes);
    }
    throw unsupported("blocks of kind \"" + PrintableCode(code) + "\"");
}

DdsPixelLayout describeMasks(std::span<const std::uint8_t> head, std::uint32_t flags) {
    using Kind = PixelMasks::Kind;
    const std::uint32_t bitCount = readU32(head, dds::kBitCount);
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        throw unsupported("uncompressed pixels of " + std::to_string(bitCount) + " bits");
    }
    PixelMasks masks;
    masks.bitCount = static_cast<int>(bitCount);
    masks.red = readU32(head, dds::kRedMask);
    masks.green = readU32(head, dds::kGreenMask);
    masks.blue = readU32(head, dds::kBlueMask);
    // Without either alpha flag the mask field is ignored, so leftover bits in it cannot turn an
    // opaque image into one with alpha.
    masks.alpha = (flags & (kAlphaPixels | kAlphaOnly)) != 0 ? readU32(head, dds::kAlphaMask) : 0;
    // Luminance is tested before RGB, so a file with both flags is read as grey from its red mask,
    // and green and blue are cleared.
    if ((flags & kLuminance) != 0) {
        masks.kind = Kind::Luminance;
        masks.green = masks.blue = 0;
        // Some writers copy a 32-bit mask into 8-bit grey files; their grey
        // is the pixel's low byte.
        if (masks.bitCount == 8 && (masks.red & 0xFF) == 0) {
            // A red mask of 0x00FF0000 has a low byte of 0 and becomes 0xFF; a mask such as 0x0F
            // is kept.
            masks.red = 0xFF;
        }
        if (masks.bitCount != 8 && masks.bitCount != 16) {
            throw unsupported("grey pixels of " + std::to_string(masks.bitCount) + " bits");
        }
    } else if ((flags & kRgb) != 0) {
        masks.kind = Kind::Colour;
    } else {
        masks.kind = Kind::AlphaOnly;
        // Reached with the alpha-only flag and neither of the other two, since DescribeDdsPixels
        // asks for one of the three; colour masks in the header are dropped.
        masks.red = masks.green = masks.blue = 0;
    }
    const std::string problem = MaskProblem(masks);
    if (!problem.empty()) {
        throw unsupported("uncompressed pixels with " + problem);
    }
    return masked(masks, dds::kHeaderBytes);
}

}  // namespace

DdsPixelLayout DescribeDdsPixels(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < dds::kHeaderBytes) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a DDS header", dds::kHeaderBytes,
                            firstBytes.size());
    }
    const std::uint32_t caps2 = readU32(firstBytes, dds::kCaps2);
    if ((caps2 & kCubeMap) != 0) {
        throw unsupported("a cube map");
    }
    if ((caps2 & kVolume) != 0) {
        throw unsupported("a volume texture");
    }
    const std::uint32_t flags = readU32(firstBytes, dds::kPixelFormatFlags);
    // The four-character code wins over the layout flags below, so a file that also sets RGB is
    // still read by its code.
    if ((flags & kFourCC) != 0) {
        return describeFourCC(firstBytes);
    }
    if ((flags & kPaletteIndexed) != 0) {
        throw unsupported("palette-indexed pixels");
    }
    // The alpha-pixels flag alone does not count: it adds alpha to another layout and names none
    // by itself.
    if ((flags & (kRgb | kLuminance | kAlphaOnly)) != 0) {
        return describeMasks(firstBytes, flags);
    }
    throw unsupported("pixels of an unknown layout (pixel-format flags " + std::to_string(flags) +
                      ")");
}

std::size_t DdsImageSize(const DdsPixelLayout& format, int width, int height) {
    switch (format.pixels) {
        case DdsPixels::Dxt1:
            return LevelBytes(PixelFormat::Dxt1, width, height);
        case DdsPixels::Dxt3:
            return LevelBytes(PixelFormat::Dxt3, width, height);
        case DdsPixels::Dxt5:
            return LevelBytes(PixelFormat::Dxt5, width, height);
        case DdsPixels::Bc4:
            return BcLevelSize(BcFormat::Bc4, width, height);
        case DdsPixels::Bc5:
            return BcLevelSize(BcFormat::Bc5, width, height);
        case DdsPixels::Bc7:
            return BcLevelSize(BcFormat::Bc7, width, height);
        case DdsPixels::Masked:
            return MaskedLevelSize(format.masks, width, height);
    }
    // The switch has no default, so compilers can warn of a kind left out; this return serves
    // values outside the enumeration.
    return 0;
}

std::string DdsPixelsName(DdsPixels pixels) {
    switch (pixels) {
        case DdsPixels::Dxt1:
            return "DXT1";
        case DdsPixels::Dxt3:
            return "DXT3";
        case DdsPixels::Dxt5:
            return "DXT5";
        case DdsPixels::Bc4:
            return "BC4";
        case DdsPixels::Bc5:
            return "BC5";
        case DdsPixels::Bc7:
            return "BC7";
        case DdsPixels::Masked:
            return "uncompressed";
    }
    return "";
}

}  // namespace texmill
