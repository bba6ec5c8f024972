#include "codecs/formats/DdsPixels.h"

#include <optional>
#include <utility>

#include "codecs/formats/DdsHeader.h"
#include "util/DecodeError.h"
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

using Kind = PixelMasks::Kind;

// What a DDS file marks beyond the games' codes, a row per code: a DXGI
// code of the DX10 extension or a four-character code, the pixel format it
// names and, for plain pixels, their masks.
struct DdsMark {
    std::uint32_t dxgi;  // 0: marked by `fourCC`
    const char* fourCC;
    PixelFormat format;
    PixelMasks masks;
};

constexpr PixelMasks kRgba8{Kind::Colour, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr PixelMasks kBgra8{Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr PixelMasks kBgrx8{Kind::Colour, 32, 0xFF0000, 0xFF00, 0xFF, 0};

constexpr DdsMark kMarks[] = {
    // BC1-BC3 typeless, UNORM, sRGB
    {70, nullptr, PixelFormat::Dxt1, {}},
    {71, nullptr, PixelFormat::Dxt1, {}},
    {72, nullptr, PixelFormat::Dxt1, {}},
    {73, nullptr, PixelFormat::Dxt3, {}},
    {74, nullptr, PixelFormat::Dxt3, {}},
    {75, nullptr, PixelFormat::Dxt3, {}},
    {76, nullptr, PixelFormat::Dxt5, {}},
    {77, nullptr, PixelFormat::Dxt5, {}},
    {78, nullptr, PixelFormat::Dxt5, {}},
    // BC4 and BC5 typeless, UNORM
    {79, nullptr, PixelFormat::Bc4, {}},
    {80, nullptr, PixelFormat::Bc4, {}},
    {82, nullptr, PixelFormat::Bc5, {}},
    {83, nullptr, PixelFormat::Bc5, {}},
    // BC7 typeless, UNORM, sRGB
    {97, nullptr, PixelFormat::Bc7, {}},
    {98, nullptr, PixelFormat::Bc7, {}},
    {99, nullptr, PixelFormat::Bc7, {}},
    // R8G8B8A8 typeless, UNORM, sRGB
    {27, nullptr, PixelFormat::Masked, kRgba8},
    {28, nullptr, PixelFormat::Masked, kRgba8},
    {29, nullptr, PixelFormat::Masked, kRgba8},
    // B8G8R8A8 UNORM, typeless, sRGB
    {87, nullptr, PixelFormat::Masked, kBgra8},
    {90, nullptr, PixelFormat::Masked, kBgra8},
    {91, nullptr, PixelFormat::Masked, kBgra8},
    // B8G8R8X8 UNORM, typeless, sRGB
    {88, nullptr, PixelFormat::Masked, kBgrx8},
    {92, nullptr, PixelFormat::Masked, kBgrx8},
    {93, nullptr, PixelFormat::Masked, kBgrx8},
    // The older codes of BC4 and BC5
    {0, "ATI1", PixelFormat::Bc4, {}},
    {0, "BC4U", PixelFormat::Bc4, {}},
    {0, "ATI2", PixelFormat::Bc5, {}},
    {0, "BC5U", PixelFormat::Bc5, {}},
};

DdsPixelLayout layoutOf(const DdsMark& mark, std::size_t dataOffset) {
    DdsPixelLayout layout;
    layout.format = mark.format;
    layout.masks = mark.masks;
    layout.dataOffset = dataOffset;
    layout.hasAlpha = mark.format == PixelFormat::Masked ? mark.masks.alpha != 0
                                                         : FormatInfo(mark.format).hasAlpha;
    return layout;
}

std::optional<DdsPixelLayout> markedByDxgi(std::uint32_t code) {
    for (const DdsMark& mark : kMarks) {
        if (mark.fourCC == nullptr && mark.dxgi == code) {
            return layoutOf(mark, dds::kExtendedHeaderBytes);
        }
    }
    return std::nullopt;
}

std::optional<DdsPixelLayout> markedByCode(const std::string& code) {
    for (const DdsMark& mark : kMarks) {
        if (mark.fourCC != nullptr && code == mark.fourCC) {
            return layoutOf(mark, dds::kHeaderBytes);
        }
    }
    return std::nullopt;
}

// The codes users meet most among those not read, so that a refusal says
// what the file is rather than a bare number.
struct UnreadDxgi {
    std::uint32_t code;
    const char* name;
};

constexpr UnreadDxgi kUnreadDxgi[] = {
    {2, "R32G32B32A32_FLOAT"}, {10, "R16G16B16A16_FLOAT"}, {11, "R16G16B16A16_UNORM"},
    {24, "R10G10B10A2_UNORM"}, {26, "R11G11B10_FLOAT"},    {41, "R32_FLOAT"},
    {49, "R8G8_UNORM"},        {54, "R16_FLOAT"},          {56, "R16_UNORM"},
    {61, "R8_UNORM"},          {67, "R9G9B9E5_SHAREDEXP"}, {81, "BC4_SNORM"},
    {84, "BC5_SNORM"},         {85, "B5G6R5_UNORM"},       {86, "B5G5R5A1_UNORM"},
    {94, "BC6H_TYPELESS"},     {95, "BC6H_UF16"},          {96, "BC6H_SF16"},
};

// " (BC6H_UF16)", or nothing for a code without a name here.
std::string dxgiName(std::uint32_t code) {
    for (const UnreadDxgi& unread : kUnreadDxgi) {
        if (unread.code == code) {
            return std::string(" (") + unread.name + ")";
        }
    }
    return {};
}

DdsPixelLayout describeDx10(std::span<const std::uint8_t> head) {
    if (head.size() < dds::kExtendedHeaderBytes) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a DDS header with its DX10 extension",
                            dds::kExtendedHeaderBytes, head.size());
    }
    if (readU32(head, dds::kResourceDimension) == kTexture3D) {
        throw unsupported("a volume texture");
    }
    if ((readU32(head, dds::kMiscFlag) & kMiscTextureCube) != 0) {
        throw unsupported("a cube map");
    }
    const std::uint32_t arraySize = readU32(head, dds::kArraySize);
    if (arraySize > 1) {
        throw unsupported("an array of " + std::to_string(arraySize) + " textures");
    }
    const std::uint32_t code = readU32(head, dds::kDxgiFormat);
    const std::optional<DdsPixelLayout> format = markedByDxgi(code);
    if (!format) {
        throw unsupported("pixels of DXGI format " + std::to_string(code) + dxgiName(code));
    }
    return *format;
}

DdsPixelLayout describeFourCC(std::span<const std::uint8_t> head) {
    const auto code = head.subspan(dds::kFourCC, 4);
    const std::string text(code.begin(), code.end());
    if (text == "DX10") {
        return describeDx10(head);
    }
    if (const std::optional<DdsPixelLayout> format = markedByCode(text)) {
        return *format;
    }
    throw unsupported("blocks of kind \"" + PrintableCode(code) + "\"");
}

// 32-bit pixels of 10-bit colour and 2-bit alpha come in two orders, red in
// the high bits or in the low bits. A widely used writer stored the masks
// of each order under the other's name, so files whose masks put red in the
// low bits hold red in the high bits; the reference readers swap red and
// blue for exactly these masks, and so do we, or such files would show red
// and blue exchanged against everything else that reads them.
void swapMisnamedTenBitMasks(PixelMasks& masks) {
    constexpr PixelMasks kRedInLowBits{Kind::Colour, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000};
    if (masks == kRedInLowBits) {
        std::swap(masks.red, masks.blue);
    }
}

DdsPixelLayout describeMasks(std::span<const std::uint8_t> head, std::uint32_t flags) {
    const std::uint32_t bitCount = readU32(head, dds::kBitCount);
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        throw unsupported("uncompressed pixels of " + std::to_string(bitCount) + " bits");
    }
    PixelMasks masks;
    masks.bitCount = static_cast<int>(bitCount);
    masks.red = readU32(head, dds::kRedMask);
    masks.green = readU32(head, dds::kGreenMask);
    masks.blue = readU32(head, dds::kBlueMask);
    masks.alpha = (flags & (kAlphaPixels | kAlphaOnly)) != 0 ? readU32(head, dds::kAlphaMask) : 0;
    if ((flags & kLuminance) != 0) {
        masks.kind = Kind::Luminance;
        masks.green = masks.blue = 0;
        // Some writers copy a 32-bit mask into 8-bit grey files; their grey
        // is the pixel's low byte.
        if (masks.bitCount == 8 && (masks.red & 0xFF) == 0) {
            masks.red = 0xFF;
        }
        if (masks.bitCount != 8 && masks.bitCount != 16) {
            throw unsupported("grey pixels of " + std::to_string(masks.bitCount) + " bits");
        }
    } else if ((flags & kRgb) != 0) {
        masks.kind = Kind::Colour;
        swapMisnamedTenBitMasks(masks);
    } else {
        masks.kind = Kind::AlphaOnly;
        masks.red = masks.green = masks.blue = 0;
    }
    const std::string problem = MaskProblem(masks);
    if (!problem.empty()) {
        throw unsupported("uncompressed pixels with " + problem);
    }
    return layoutOf({0, nullptr, PixelFormat::Masked, masks}, dds::kHeaderBytes);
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
    if ((flags & kFourCC) != 0) {
        return describeFourCC(firstBytes);
    }
    if ((flags & kPaletteIndexed) != 0) {
        throw unsupported("palette-indexed pixels");
    }
    if ((flags & (kRgb | kLuminance | kAlphaOnly)) != 0) {
        return describeMasks(firstBytes, flags);
    }
    throw unsupported("pixels of an unknown layout (pixel-format flags " + std::to_string(flags) +
                      ")");
}

}  // namespace texmill
