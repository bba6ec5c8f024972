// The BMP fields this program reads and writes. An import checks a file's
// header here before the platform bitmap loader sees it: the whole 32-bit
// width and height and the whole 16-bit bit count, the sides an import takes,
// the header versions and compressions the loader reads the way we read them
// (the 12-byte OS/2 1.x header through its own 16-bit fields, the 40, 64, 108
// and 124-byte Windows and OS/2 2.x headers; no JPEG or PNG payloads), and
// that the pixel rows the header promises lie inside the file. The writer
// makes the plainest BMP every reader takes: 24-bit, uncompressed, bottom-up,
// 40-byte information header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/formats/BmpLayer.h"
#include "image/ImageStore.h"
#include "util/ByteSink.h"

namespace texmill {

namespace bmp {
enum Offset : std::size_t {
    kSignature = 0,
    kFileSize = 2,
    kPixelOffset = 10,
    kInfoSize = 14,
    kWidth = 18,
    kHeight = 22,
    kPlanes = 26,
    kBitCount = 28,
    kCompression = 30,
    kImageSize = 34,
    kXPixelsPerMetre = 38,
    kYPixelsPerMetre = 42,
    kColoursUsed = 46,
    kColoursImportant = 50,
    kHeaderBytes = 54,
    // The OS/2 1.x core header: 16-bit fields after its size.
    kCoreWidth = 18,
    kCoreHeight = 20,
    kCorePlanes = 22,
    kCoreBitCount = 24,
};

constexpr std::size_t kFileHeaderBytes = 14;
// The bytes every check needs before it can say anything about the file.
constexpr std::size_t kMinimumHead = 32;
// The bytes CheckBmpHeader reads: the file header and a 40-byte information
// header. Hand it this many, or the whole file when it is shorter.
constexpr std::size_t kHeadBytes = kHeaderBytes;
// No BMP of at most 2048 x 2048 pixels needs more: 16 MiB of 32-bit pixels,
// with room for headers, palettes and colour profiles.
constexpr std::uint64_t kLargestFile = 64ull * 1024 * 1024;

enum InfoSize : std::uint32_t {
    kCoreInfo = 12,
    kWindowsInfo = 40,
    kOs2Info = 64,
    kV4Info = 108,
    kV5Info = 124,
};

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
};
}  // namespace bmp

struct BmpHeader {
    int width = 0;
    // Positive: rows stored bottom-up, the only order the checks accept,
    // except for a picture, whose top-down rows count here as positive.
    int height = 0;
    int bitCount = 0;
    std::uint32_t infoSize = 0;
    std::uint32_t compression = bmp::kRgb;
    // Where the loader starts reading pixels: the pixel offset, or the end of
    // the palette and colour masks when the offset points before it.
    std::uint64_t pixelStart = 0;
    // Bytes of one stored row, a multiple of four.
    std::uint64_t rowStride = 0;

    bool runLength() const { return compression == bmp::kRle8 || compression == bmp::kRle4; }
};

// The checks made before a BMP file is given to the bitmap loader. `head`
// holds the file's first bmp::kHeadBytes bytes (all of them when the file is
// shorter), `fileSize` its length. imageWidth and imageHeight are the current
// image's sides, which a mask must match. Throws DecodeError.
BmpHeader CheckBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpLayer layer,
                         int imageWidth, int imageHeight);

// A 24-bit uncompressed bottom-up BMP of ImageWidth x ImageHeight of the grid:
// the cells' R, G, B for the image, and grey (red = green = blue = the cell's
// A byte) for the mask. Throws CommandError when there is no image.
// Walks a run-length pixel stream (compression 1 or 2) from header.pixelStart
// in `file`, the whole file. Accepted only when every pixel is set exactly
// once, row by row: a run or literal that crosses the end of its row, a
// jump, an early end of row or of the picture, or a stream that ends before
// the last row is refused (Damaged or PayloadTruncated), because readers
// disagree on such files and the loader leaves unset pixels uninitialised.
void CheckRunLengthRows(std::span<const std::uint8_t> file, const BmpHeader& header);

void WriteBmpImage(const ImageStore& store, ByteSink& sink);
void WriteBmpMask(const ImageStore& store, ByteSink& sink);

}  // namespace texmill
