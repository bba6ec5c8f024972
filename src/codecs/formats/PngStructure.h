// A cheap look at a PNG file's chunks before any pixel is inflated, to
// refuse decompression bombs: a picture of a few pixels whose image data
// inflates to gigabytes, which a decoder would otherwise unpack to the end
// before noticing that it had too much. Deflate never makes data more than a
// few bytes per block larger, so image data far larger than the raw rows of
// the sides the header gives cannot be an honest encoding of them. PNG
// numbers are big-endian. Files that are not PNG, and chunk lists cut short,
// are left for the decoder to judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace texmill {

namespace png {
enum Offset : std::size_t {
    kSignatureBytes = 8,
    // Each chunk: its data length, its type, the data, a CRC.
    kChunkLength = 0,
    kChunkType = 4,
    kChunkData = 8,
    kChunkOverhead = 12,
    // Inside IHDR's data.
    kWidth = 0,
    kHeight = 4,
    kBitDepth = 8,
    kColourType = 9,
    kInterlace = 12,
    kHeaderDataBytes = 13,
};
}  // namespace png

// True when `bytes` starts with the PNG signature.
bool IsPng(std::span<const std::uint8_t> bytes);

// The bytes of filtered rows (a filter byte before each row) the header's
// sides, depth and colour type need, with room for the seven interlace
// passes' extra filter bytes.
std::uint64_t PngRawBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType);

// Throws DecodeError (Damaged) when the image data chunks hold more than an
// encoding of the raw rows can need.
void CheckPngInflation(std::span<const std::uint8_t> bytes);

}  // namespace texmill
