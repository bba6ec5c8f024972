// BMP header checks and the 24-bit writer. The checks read fields by named
// offset, the whole field each time, and refuse in a fixed order, so a file
// with several faults always gets the same message:
// a short file, then a mask of the wrong size, then sides or a colour format
// an import does not take; only after those come the checks the loader
// would otherwise fail on silently or, worse, answer with memory it never
// filled (pixel rows past the end of the file).
#include "codecs/formats/BmpLayout.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "image/ImageSides.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/LittleEndian.h"

namespace texmill {

namespace {

const char* const kMaskSizeText = "Mask height/width differs from RGB image height/width";
const char* const kImportFormatText =
    "BitMap dimensions must be 8,16,32 ... 2048 pixels\n\rColor format must be 24bit";

bool IsLoaderBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// The pairs the loader decodes; any other it refuses without a reason.
bool IsLoaderCompression(std::uint32_t compression, int bitCount) {
    switch (compression) {
        case bmp::kRgb:
            return true;
        case bmp::kRle8:
            return bitCount == 8;
        case bmp::kRle4:
            return bitCount == 4;
        case bmp::kBitFields:
            return bitCount == 16 || bitCount == 32;
        default:
            return false;
    }
}

void checkCompression(std::uint32_t compression, int bitCount) {
    if (compression == bmp::kJpeg || compression == bmp::kPng) {
        throw DecodeError(Refusal::UnsupportedKind,
                          std::string("This BMP file holds a ") +
                              (compression == bmp::kJpeg ? "JPEG" : "PNG") +
                              " picture, which is not read; save it as an uncompressed BMP.");
    }
    if (!IsLoaderBitCount(bitCount)) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "This BMP file has " + std::to_string(bitCount) +
                              " bits per pixel; only 1, 4, 8, 16, 24 and 32 are read.");
    }
    if (!IsLoaderCompression(compression, bitCount)) {
        throw DecodeError(Refusal::UnsupportedKind, "This BMP file uses compression " +
                                                        std::to_string(compression) + " with " +
                                                        std::to_string(bitCount) +
                                                        " bits per pixel, which is not read.");
    }
}

}  // namespace

BmpHeader CheckBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpLayer layer,
                         int imageWidth, int imageHeight) {
    const std::uint64_t present = std::min<std::uint64_t>(head.size(), fileSize);
    if (present < bmp::kMinimumHead) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a BMP header", bmp::kMinimumHead, present);
    }
    head = head.first(static_cast<std::size_t>(present));

    BmpHeader header;
    header.infoSize = readU32(head, bmp::kInfoSize);
    const bool core = header.infoSize == bmp::kCoreInfo;
    // The core header's sides are unsigned 16-bit, the others' signed 32-bit;
    // both fit an int. The whole field counts: a low half that looks right
    // says nothing about the pixels the loader will make.
    header.width = core ? readU16(head, bmp::kCoreWidth) : readI32(head, bmp::kWidth);
    header.height = core ? readU16(head, bmp::kCoreHeight) : readI32(head, bmp::kHeight);
    header.bitCount = readU16(head, core ? bmp::kCoreBitCount : bmp::kBitCount);

    if (layer == BmpLayer::Mask && (header.width != imageWidth || header.height != imageHeight)) {
        throw DecodeError(Refusal::MaskSize, kMaskSizeText);
    }
    if (layer == BmpLayer::Picture) {
        // Rows stored top-down are as good as bottom-up to the loader.
        if (header.height < 0 && header.height != std::numeric_limits<int>::min()) {
            header.height = -header.height;
        }
        if (header.width < 1 || header.height < 1) {
            throw DecodeError(
                Refusal::Damaged,
                "The BMP header gives " + SidesText(header.width, header.height) + " pixels.");
        }
        CheckImageSides(header.width, header.height);
        // The loader widens 16-bit channels by a shift and reads alpha masks
        // other readers ignore; only 24-bit pixels read alike everywhere.
        if (header.bitCount != 24) {
            throw DecodeError(Refusal::UnsupportedKind,
                              "This BMP file has " + std::to_string(header.bitCount) +
                                  " bits per pixel; pictures are read from 24-bit BMP files.");
        }
    } else if (!IsImportSide(header.width) || !IsImportSide(header.height) ||
               (layer == BmpLayer::Image && header.bitCount != 24)) {
        // A negative height (rows stored top-down) fails here too.
        throw DecodeError(Refusal::ImportFormat, kImportFormatText);
    }

    if (fileSize > bmp::kLargestFile) {
        throw DecodeError(Refusal::Damaged,
                          "The file holds " + ByteCount(fileSize) + ", more than any BMP of " +
                              SidesText(header.width, header.height) + " pixels can need.");
    }
    if (head[bmp::kSignature] != 'B' || head[bmp::kSignature + 1] != 'M') {
        throw DecodeError(Refusal::UnsupportedKind,
                          "This is not a BMP file: it does not start with \"BM\".");
    }
    if (header.infoSize != bmp::kCoreInfo && header.infoSize != bmp::kWindowsInfo &&
        header.infoSize != bmp::kOs2Info && header.infoSize != bmp::kV4Info &&
        header.infoSize != bmp::kV5Info) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "This BMP file has an information header of " +
                              ByteCount(header.infoSize) +
                              ", which is not read; the sizes read are 12, 40, 64, 108 and 124.");
    }
    const std::uint64_t infoEnd = bmp::kFileHeaderBytes + header.infoSize;
    if (fileSize < infoEnd) {
        throw TruncatedFile(Refusal::HeaderTruncated, "its BMP header", infoEnd, fileSize);
    }
    if (!core && head.size() < bmp::kHeaderBytes) {
        // The caller handed fewer bytes than the file has.
        throw TruncatedFile(Refusal::HeaderTruncated, "its BMP header", bmp::kHeaderBytes,
                            head.size());
    }

    const int planes = readU16(head, core ? bmp::kCorePlanes : bmp::kPlanes);
    if (planes != 1) {
        throw DecodeError(Refusal::Damaged, "The BMP header gives " + std::to_string(planes) +
                                                " colour planes, where a BMP file has 1.");
    }
    header.compression = core ? bmp::kRgb : readU32(head, bmp::kCompression);
    checkCompression(header.compression, header.bitCount);

    // The loader reads the palette (or, for bit fields after a short header,
    // three colour masks) right after the information header, then goes to
    // the pixel offset only when that lies further on.
    std::uint64_t tableEnd = infoEnd;
    if (header.bitCount <= 8) {
        const std::uint32_t used = core ? 0 : readU32(head, bmp::kColoursUsed);
        if (used > 256) {
            throw DecodeError(Refusal::Damaged, "The BMP header gives a palette of " +
                                                    std::to_string(used) +
                                                    " colours, where at most 256 are possible.");
        }
        const std::uint64_t colours = used != 0 ? used : (1u << header.bitCount);
        tableEnd += colours * (core ? 3 : 4);
    } else if (header.compression == bmp::kBitFields && header.infoSize < bmp::kV4Info) {
        tableEnd += 12;
    }
    header.pixelStart = std::max<std::uint64_t>(readU32(head, bmp::kPixelOffset), tableEnd);
    header.rowStride = (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;

    const std::string what = "its " + SidesText(header.width, header.height) + " " +
                             std::to_string(header.bitCount) + "-bit pixels";
    if (header.runLength()) {
        // The stream's length follows from its content; the import checks
        // that it sets every pixel. It needs at least its end marker.
        const std::uint64_t needed = header.pixelStart + 2;
        if (fileSize < needed) {
            throw TruncatedFile(Refusal::PayloadTruncated, what, needed, fileSize);
        }
    } else {
        const std::uint64_t needed =
            header.pixelStart + header.rowStride * static_cast<std::uint64_t>(header.height);
        if (fileSize < needed) {
            throw TruncatedFile(Refusal::PayloadTruncated, what, needed, fileSize);
        }
    }
    return header;
}

namespace {

constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// Bottom-up rows of B, G, R taken from each cell by `pick`, each row padded
// with zeros to a multiple of four bytes.
template <typename Pick>
void writeBmp24(const ImageStore& store, ByteSink& sink, Pick pick) {
    const int width = store.ImageWidth;
    const int height = store.ImageHeight;
    if (width <= 0 || height <= 0) {
        throw CommandError("There is no image to write");
    }
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(height);

    sink.writeU8('B');
    sink.writeU8('M');
    sink.writeU32(bmp::kHeaderBytes + imageBytes);
    sink.writeU32(0);  // two reserved 16-bit fields
    sink.writeU32(bmp::kHeaderBytes);
    sink.writeU32(bmp::kWindowsInfo);
    sink.writeU32(static_cast<std::uint32_t>(width));
    sink.writeU32(static_cast<std::uint32_t>(height));
    sink.writeU16(1);
    sink.writeU16(24);
    sink.writeU32(bmp::kRgb);
    sink.writeU32(imageBytes);
    sink.writeU32(kPixelsPerMetre);
    sink.writeU32(kPixelsPerMetre);
    sink.writeU32(0);
    sink.writeU32(0);

    std::vector<std::uint8_t> row(stride, 0);
    for (int y = height; y >= 1; --y) {
        const std::uint8_t* cell = store.PixelGrid.cells(y, 1, width).data();
        std::uint8_t* out = row.data();
        for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, out += 3) {
            pick(cell, out);
        }
        sink.write(row);
    }
}

}  // namespace

void CheckRunLengthRows(std::span<const std::uint8_t> file, const BmpHeader& header) {
    const bool fourBits = header.compression == bmp::kRle4;
    const auto damaged = [&](const std::string& what, std::int64_t x, std::int64_t y) {
        throw DecodeError(Refusal::Damaged, "The run-length pixel data " + what + " at pixel " +
                                                std::to_string(x) + " of row " +
                                                std::to_string(y + 1) + " of " +
                                                SidesText(header.width, header.height) + ".");
    };
    std::uint64_t at = header.pixelStart;
    const auto next = [&]() -> std::uint8_t {
        if (at >= file.size()) {
            throw TruncatedFile(Refusal::PayloadTruncated, "its run-length pixel data", at + 1,
                                file.size());
        }
        return file[static_cast<std::size_t>(at++)];
    };
    const std::int64_t width = header.width;
    std::int64_t x = 0;
    std::int64_t y = 0;
    while (y < header.height) {
        const std::uint8_t count = next();
        const std::uint8_t code = next();
        if (count > 0) {
            if (x + count > width) {
                damaged("runs past the end of its row", x, y);
            }
            x += count;
            continue;
        }
        if (code == 1 && (x != width || y + 1 != header.height)) {
            damaged("ends the picture early, leaving pixels unset,", x, y);
        }
        if (code == 0 || code == 1) {
            // An end of row (or of the picture) must come where the row is full.
            if (x != width) {
                damaged("ends a row early, leaving pixels unset,", x, y);
            }
            x = 0;
            ++y;
            continue;
        }
        if (code == 2) {
            damaged("jumps over pixels, leaving them unset,", x, y);
        }
        // A literal of `code` pixels, padded to a whole number of 16-bit words.
        if (x + code > width) {
            damaged("runs past the end of its row", x, y);
        }
        const std::uint64_t bytes = fourBits ? (code + 1u) / 2u : code;
        at += bytes + (bytes & 1u);
        if (at > file.size()) {
            throw TruncatedFile(Refusal::PayloadTruncated, "its run-length pixel data", at,
                                file.size());
        }
        x += code;
    }
}

void WriteBmpImage(const ImageStore& store, ByteSink& sink) {
    writeBmp24(store, sink, [](const std::uint8_t* cell, std::uint8_t* out) {
        out[0] = cell[CellGrid::kBlue];
        out[1] = cell[CellGrid::kGreen];
        out[2] = cell[CellGrid::kRed];
    });
}

void WriteBmpMask(const ImageStore& store, ByteSink& sink) {
    writeBmp24(store, sink, [](const std::uint8_t* cell, std::uint8_t* out) {
        out[0] = out[1] = out[2] = cell[CellGrid::kAlpha];
    });
}

}  // namespace texmill
