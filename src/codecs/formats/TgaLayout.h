// TGA import and export for true-colour images of 24 and 32 bits per pixel.
// The import takes uncompressed (type 2) and run-length (type 10) files whose
// sides are powers of two from 8 to 2048 (any sides from 1 to 2048 for the
// compressor, which makes its own chain), skips an identification field and
// a colour map a true-colour file may carry, and honours the origin corner
// the descriptor names; everything else (colour-mapped, grey, 15/16-bit, a
// colour-map type other than 0 or 1) is refused. The descriptor's alpha-bit
// count and interleave bits, the origin coordinates and any trailing footer
// are not read: 32 bits a pixel always means alpha. The export always writes
// the plainest form: type 2, bottom-left origin, no identification field, no
// colour map, no footer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/ImageStore.h"
#include "image/RgbaPlane.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"

namespace texmill {

namespace tga {
enum Offset : std::size_t {
    kIdLength = 0,
    kColourMapType = 1,
    kImageType = 2,
    kColourMapFirst = 3,
    kColourMapLength = 5,
    kColourMapEntryBits = 7,
    kXOrigin = 8,
    kYOrigin = 10,
    kWidth = 12,
    kHeight = 14,
    kBitsPerPixel = 16,
    kDescriptor = 17,
    kHeaderBytes = 18,
};

enum ImageType : std::uint8_t { kTrueColour = 2, kRunLengthTrueColour = 10 };
enum ColourMapType : std::uint8_t { kNoColourMap = 0, kHasColourMap = 1 };
// Descriptor bits: the corner the first pixel of the file belongs to.
enum Descriptor : std::uint8_t { kRightToLeft = 0x10, kTopToBottom = 0x20 };
// A run-length packet header: this bit marks a run, the low bits hold the
// pixel count less one.
enum Packet : std::uint8_t { kRunPacket = 0x80, kCountMask = 0x7F };
}  // namespace tga

// Which sides a reader takes: the import's powers of two from 8 to 2048, or
// any side from 1 to 2048.
enum class TgaSides { PowersOfTwo, Any };

struct TgaImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// Reads a TGA file from offset 0 into rows 1..H, columns 1..W of
// store.PixelGrid (row 1 = top): R, G, B of every cell, and A with 32 bits;
// a 24-bit file keeps the grid's A bytes. On success commits ImageWidth,
// ImageHeight and HasAlpha (= 32 bits) and leaves every other property as it
// was. Everything is checked and the pixels are decoded into
// store.ScratchBuffer before the grid changes; a refusal throws DecodeError
// and changes neither grid nor properties. With TgaSides::Any a side outside
// 1..2048 is refused as CheckImageSides refuses it.
TgaImage ImportTGA(ByteSource& file, ImageStore& store, TgaSides sides = TgaSides::PowersOfTwo);

// Reads a TGA file from offset 0 as ImportTGA does, with the same checks and
// refusals, into `rgba`: R, G, B, A bytes per pixel, rows top to bottom,
// packed without padding; a 24-bit file reads with alpha 255. For the
// compressor, which needs the pixels alone and not the viewer's store.
TgaImage ReadTgaPixels(ByteSource& file, TgaSides sides, std::vector<std::uint8_t>& rgba);

// Reads a TGA of any sides from 1 to 2048 as a picture, with the import's
// formats and checks: the pixels are decoded in work.ScratchBuffer and
// work.PackedBuffer (its grid and properties stay as they were), then written
// into the plane `target` gives for the file's sides as R, G, B, A rows, top
// row first; A is 255 with 24 bits. Throws DecodeError before calling
// `target` when the file is refused.
TgaImage ReadTgaPicture(ByteSource& file, ImageStore& work,
                        const std::function<RgbaPlane(const TgaImage&)>& target);

// Writes ImageWidth x ImageHeight of the grid: the 18-byte header (type 2,
// W and H, 32 or 24 bits, descriptor 0), then the rows from the bottom row up
// to row 1, pixels left to right, as B, G, R and, with `withAlpha`, A.
// Throws CommandError before writing anything when a side is outside 1..2048.
void WriteTGA(const ImageStore& store, bool withAlpha, ByteSink& sink);

// The length of WriteTGA's output: 18 + 3 or 4 bytes a pixel.
constexpr std::uint64_t TgaFileSize(int width, int height, bool withAlpha) {
    return tga::kHeaderBytes + static_cast<std::uint64_t>(width) *
                                   static_cast<std::uint64_t>(height) * (withAlpha ? 4u : 3u);
}

}  // namespace texmill
