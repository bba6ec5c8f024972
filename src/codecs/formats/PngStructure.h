// A cheap look at a PNG file's chunks before any pixel is decoded, to
// refuse decompression bombs: a picture whose image data inflates to far
// more than its sides need, which a decoder would otherwise unpack to the
// end before noticing that it had too much. The image data is inflated
// here as it is read, a piece at a time into a small buffer, and refused as
// soon as it passes the bytes of the raw rows the header's sides need; and
// since deflate never makes data more than a few bytes per block larger,
// image data far larger than those rows cannot be an honest encoding of
// them either. PNG numbers are big-endian. Files that are not PNG, chunk
// lists cut short and image data that is no deflate stream are left for the
// decoder to judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/ByteSource.h"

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

// Throws DecodeError (Damaged) when the image data chunks inflate to more
// than the raw rows, or hold more than an encoding of them can need. Reads
// `source` from its start; costs one inflation of the data, no more memory
// than a chunk's piece and its output.
void CheckPngInflation(ByteSource& source);
void CheckPngInflation(std::span<const std::uint8_t> bytes);

}  // namespace texmill
