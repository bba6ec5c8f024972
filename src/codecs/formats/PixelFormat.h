// The pixel formats a texture's levels can be stored in, block layouts and
// plain pixels alike, with one table row each: how many bytes a 4 x 4 block
// or a pixel takes, whether the format carries alpha, whether its levels can
// be copied into a PTX file as they are, the names users read and the DDS
// four-character code the games know it by. A new format is one enum value
// here, one row in PixelFormat.cpp, one decoder behind DecodeLevel
// (LevelDecode.cpp), and the containers' rows that say how they mark it
// (DdsPixels.cpp for the DDS codes beyond the games' three).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace texmill {

enum class PixelFormat {
    Dxt1,
    Dxt3,
    Dxt5,
    Bc4,
    Bc5,
    Bc7,
    // B, G, R, A bytes a pixel, as an uncompressed PTX level stores them.
    PtxBgra,
    // Plain pixels whose channels bit masks describe (PixelMasks); the
    // description that holds this format carries the masks.
    Masked,
};

struct PixelFormatInfo {
    // "DXT1", "BC7", ...; "uncompressed" for plain pixels.
    const char* name;
    // What the window and `info` call a file of this format ("BC7
    // compressed"), or nullptr where they go by the image: "DXT1
    // compressed" or "DXT5 compressed" by its alpha, or "Uncompressed".
    const char* label;
    // Bytes of one 4 x 4 block; 0 for plain pixels.
    std::size_t blockBytes;
    // Bytes of one pixel; 0 for a block layout and for masked pixels, whose
    // masks tell.
    std::size_t pixelBytes;
    // Whether the stored texels carry alpha of their own (masked pixels:
    // when their masks have an alpha channel).
    bool hasAlpha;
    // Whether a PTX file can hold the levels as they are (its type and
    // depth name DXT1 or DXT5 blocks, or uncompressed pixels).
    bool ptxHoldsIt;
    // The DDS four-character code the games know the format by, which also
    // marks the files our DDS writer makes; nullptr for the others.
    const char* fourCC;
};

const PixelFormatInfo& FormatInfo(PixelFormat format);

inline bool IsBlockFormat(PixelFormat format) {
    return FormatInfo(format).blockBytes != 0;
}

// "DXT1", "BC7", "uncompressed".
inline const char* FormatName(PixelFormat format) {
    return FormatInfo(format).name;
}

// Bytes of a width x height level: one block per started 4 x 4 area, or the
// pixels' bytes; 0 for masked pixels, whose size their masks give
// (MaskedLevelSize).
std::size_t LevelBytes(PixelFormat format, int width, int height);

// The format whose four-character code is `code`, compared exactly.
std::optional<PixelFormat> FormatOfFourCC(std::span<const std::uint8_t> code);

// The names of the formats a DDS file can hold by a code of the games
// ("DXT1, DXT3 or DXT5" with `lastJoin` "or") and of the block formats a
// PTX file can hold, for messages that list them.
std::string DdsFormatNames(const char* lastJoin);
// Every kind a DDS file is read in: "DXT1, DXT3, DXT5, BC4, BC5 or BC7
// blocks, or uncompressed pixels" with `lastJoin` "or".
std::string DdsReadableKinds(const char* lastJoin);
std::string PtxBlockFormatNames(const char* lastJoin);

// The block layouts a PTX file marks by its depth: DXT5 with alpha, DXT1
// without.
inline PixelFormat PtxBlockFormat(bool hasAlpha) {
    return hasAlpha ? PixelFormat::Dxt5 : PixelFormat::Dxt1;
}

}  // namespace texmill
