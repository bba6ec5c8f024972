// Reading a PTX or DDS file's levels into a description: the container,
// the pixel format, the sides, the levels read (unpacked, back to back in
// the caller's buffer) and what the header says beside them. Each container
// is read here and only here, its levels found by the one walk of
// LevelWalk.h, under a named policy:
//
// - Game: the reading of the games and of the window. Only the first level
//   is read; only the low 16 bits of the sides and the low byte of the level
//   or mip-map count are taken, and the count is kept for display only. A
//   PTX level's size follows from the header, not from its record's
//   payload-size field; a DDS file's format comes from the format the caller
//   classified (so DXT5 data can be read as DXT3), with no magic needed.
// - Copy: every level, for copying blocks between the containers. Sides
//   come from the whole 32-bit fields and must be 1 to 2048; a count of 0
//   means one level and one above the full chain for the sides is refused;
//   a PTX record's payload size must equal its level's size, or the next
//   level could not be found; a DDS file needs its magic, and its DX10
//   extension, when it has one, must name BC1, BC2 or BC3 blocks of one
//   flat image. Bytes after the last level are ignored.
// - Strict: the check's reading (TextureCheck.h). Nothing is refused: the
//   description holds every header field as stored and the format they
//   name, or why none can be read, and the check judges them. A DDS file's
//   format comes from one of the games' codes, magic or not, else from its
//   header as DescribeDdsPixels describes it.
//
// A DDS file without one of the games' DXT codes but with the "DDS " magic
// is described by DescribeDdsPixels (the DX10 extension, BC4/BC5 codes,
// plain pixels by their masks): under Game with its whole 32-bit sides,
// its cube maps, volumes and arrays refused by name; under Copy only when
// its extension names BC1-BC3. Which policy takes which format is decided
// in one place, ddsLayout in TextureLevels.cpp.
//
// Everything is checked and read into the caller's buffers before anything
// else happens, so a refusal (a DecodeError naming what is wrong) leaves no
// half-done work behind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "codecs/blocks/MaskedPixels.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/DdsPixels.h"
#include "codecs/formats/PixelFormat.h"
#include "codecs/formats/TextureKind.h"
#include "image/FadeColour.h"
#include "util/ByteSource.h"

namespace texmill {

enum class ReadPolicy { Game, Copy, Strict };

struct TextureLevels {
    Container container = Container::Ptx;
    PixelFormat format = PixelFormat::Dxt1;
    // For PixelFormat::Masked: what each channel's bits are.
    PixelMasks masks;
    // The stored texels have alpha: a 32-bit PTX, a DXT3, DXT5 or BC7 file,
    // masked pixels with an alpha mask.
    bool hasAlpha = false;
    int width = 0;
    int height = 0;
    // The header's level or mip-map count as the policy reads it.
    int statedLevels = 0;
    // The levels read: 1 under Game, the chain under Copy.
    int levels = 0;
    // As written in a PTX header; black for DDS files.
    FadeColour fade;
    // The first level's packed size in a PTX file; 0 when stored plain.
    std::int32_t packedSize = 0;
    // Every level read, unpacked, largest first, back to back.
    std::span<const std::uint8_t> bytes;

    // Level `level` (0 the largest) of `bytes`, and its size.
    std::span<const std::uint8_t> level(int level) const;
    std::size_t levelBytes(int level) const;
};

// Where the levels go: `out` takes them unpacked, `packedWork` one packed
// PTX stream at a time (its size is the largest stream taken).
struct LevelBuffers {
    std::span<std::uint8_t> out;
    std::span<std::uint8_t> packedWork;
};

// Both read from the file's current position, which the caller sets to 0,
// under Game or Copy. The programs reach them through ReadTextureLevels,
// below, which classifies the file first; only the container readers of
// Zentra_PTX_Decode.h and the PTX fuzz target call them directly.
TextureLevels ReadPtxLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers);
// Under Game, `classified` is the format the caller classified the file as
// by one of the games' codes, or nullopt for a file the header describes;
// under Copy the header decides and `classified` is not used.
TextureLevels ReadDdsLevels(ByteSource& file, ReadPolicy policy,
                            std::optional<PixelFormat> classified, std::span<std::uint8_t> out);

// A DDS file's preamble under the strict policy.
struct DdsDescription {
    // Bytes of the 128-byte header the file holds; the rest is empty unless
    // all 128 are there.
    std::size_t headerBytes = 0;
    DdsHeader header;
    // The format and where the first level starts.
    std::optional<DdsPixelLayout> layout;
    // Whether the format comes from one of the games' codes rather than from
    // the rest of the header.
    bool gamesCode = false;
    // Why the format cannot be read, when `layout` is empty.
    std::string refusal;
};

// Describes the DDS preamble read from offset 0 (up to 148 bytes). Only a
// failing source throws.
DdsDescription DescribeDds(ByteSource& file);

// What a file is read as under Copy, from its first bytes (up to 148):
// ClassifyTexture's answer, or a DDS file whose DX10 extension names BC1-BC3
// blocks; nullopt for anything else, which reading then refuses by name.
std::optional<TextureKind> ClassifyForCopy(std::span<const std::uint8_t> firstBytes);

// Classifies the file from its first bytes as the open command does, then
// reads it from offset 0 under `policy` (Game or Copy).
TextureLevels ReadTextureLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers);

}  // namespace texmill
