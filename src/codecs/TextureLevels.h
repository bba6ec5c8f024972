// Reading a PTX or DDS file's levels into a description: the container,
// the pixel format, the sides, the levels read (unpacked, back to back in
// the caller's buffer) and what the header says beside them. Each container
// is walked here and only here, under a named policy:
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
//   level could not be found; a DDS file needs its magic. Bytes after the
//   last level are ignored.
//
// Everything is checked and read into the caller's buffers before anything
// else happens, so a refusal (a DecodeError naming what is wrong) leaves no
// half-done work behind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/FadeColour.h"
#include "codecs/PixelFormat.h"
#include "codecs/TextureKind.h"
#include "util/ByteSource.h"

namespace texmill {

enum class ReadPolicy { Game, Copy };

struct TextureLevels {
    Container container = Container::Ptx;
    PixelFormat format = PixelFormat::Dxt1;
    // The stored texels have alpha: a 32-bit PTX, a DXT3 or DXT5 file.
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

    // Level `level` (0 the largest) of `bytes`.
    std::span<const std::uint8_t> level(int level) const;
};

// Where the levels go: `out` takes them unpacked, `packedWork` one packed
// PTX stream at a time (its size is the largest stream taken).
struct LevelBuffers {
    std::span<std::uint8_t> out;
    std::span<std::uint8_t> packedWork;
};

// Both read from the file's current position, which the caller sets to 0.
TextureLevels ReadPtxLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers);
// Under Game, `format` is the format the caller classified the file as;
// under Copy the header decides and `format` is not used.
TextureLevels ReadDdsLevels(ByteSource& file, ReadPolicy policy, PixelFormat format,
                            std::span<std::uint8_t> out);

// Classifies the file from its first bytes as the open command does, then
// reads it from offset 0 under `policy`.
TextureLevels ReadTextureLevels(ByteSource& file, ReadPolicy policy, LevelBuffers buffers);

}  // namespace texmill
