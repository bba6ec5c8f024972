// The TGA import and export. The import first turns the file's pixel data
// into the plain stream of B, G, R(, A) pixels in file order inside
// ScratchBuffer (a straight read for type 2, packet expansion for type 10),
// and only then, with every check passed, distributes that stream into the
// grid row by row, placing rows and columns by the descriptor's origin bits.
// Run-length packets are read through PackedBuffer in chunks as large as the
// buffer, so a stream of any length is read in few calls; packets may cross
// scan lines, but one that runs past the image's last pixel is refused as
// damaged. A shortage is refused before anything is read when the file
// cannot even hold the smallest stream its header allows.
#include "codecs/formats/TgaLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "image/CellGrid.h"
#include "image/ImageSides.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/LittleEndian.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

constexpr std::size_t kPacketPixels = tga::kCountMask + 1;
// The work buffer ReadTgaPixels reads run-length streams through.
constexpr std::size_t kReadChunk = 1 << 20;

struct TgaHeader {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 0;
    int colourMapLength = 0;
    int colourMapEntryBits = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int descriptor = 0;

    bool runLength() const { return imageType == tga::kRunLengthTrueColour; }
    bool topToBottom() const { return (descriptor & tga::kTopToBottom) != 0; }
    bool rightToLeft() const { return (descriptor & tga::kRightToLeft) != 0; }
    std::size_t bytesPerPixel() const { return static_cast<std::size_t>(bitsPerPixel) / 8; }
    std::size_t pixelCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    // Where the pixel data starts: after the header, the identification field
    // and a colour map, whose entries take whole bytes each.
    std::uint64_t pixelsOffset() const {
        const std::uint64_t mapBytes =
            colourMapType == tga::kHasColourMap
                ? static_cast<std::uint64_t>(colourMapLength) * ((colourMapEntryBits + 7) / 8)
                : 0;
        return tga::kHeaderBytes + static_cast<std::uint64_t>(idLength) + mapBytes;
    }
};

TgaHeader parseTgaHeader(std::span<const std::uint8_t> first18) {
    TgaHeader header;
    header.idLength = readU8(first18, tga::kIdLength);
    header.colourMapType = readU8(first18, tga::kColourMapType);
    header.imageType = readU8(first18, tga::kImageType);
    header.colourMapLength = readU16(first18, tga::kColourMapLength);
    header.colourMapEntryBits = readU8(first18, tga::kColourMapEntryBits);
    header.width = readU16(first18, tga::kWidth);
    header.height = readU16(first18, tga::kHeight);
    header.bitsPerPixel = readU8(first18, tga::kBitsPerPixel);
    header.descriptor = readU8(first18, tga::kDescriptor);
    return header;
}

// One message for every file outside what the import takes, naming what it
// does take, so that the user learns the fix rather than the fault.
// A colour-map type other than 0 or 1 leaves unknown where the pixels start.
// A picture of any sides says what it does not read.
void checkImportable(const TgaHeader& header, TgaSides sides) {
    const bool trueColour =
        header.imageType == tga::kTrueColour || header.imageType == tga::kRunLengthTrueColour;
    const bool depth = header.bitsPerPixel == 24 || header.bitsPerPixel == 32;
    const bool knownMap =
        header.colourMapType == tga::kNoColourMap || header.colourMapType == tga::kHasColourMap;
    if (sides == TgaSides::Any) {
        if (!trueColour || !depth || !knownMap) {
            throw DecodeError(Refusal::UnsupportedKind,
                              "This TGA file is of type " + std::to_string(header.imageType) +
                                  " with " + std::to_string(header.bitsPerPixel) +
                                  " bits per pixel; only 24- and 32-bit true-colour TGA files, "
                                  "plain or run-length, are read.");
        }
        CheckImageSides(header.width, header.height);
        return;
    }
    if (!trueColour || !depth || !knownMap) {
        throw DecodeError(Refusal::ImportFormat, "Image size must be 8,16,32...2048 x 24/32 bit");
    }
    // The depth is right; the sides alone are the cause, and the way out is
    // the picture import, which offers to resize.
    if (!IsImportSide(header.width) || !IsImportSide(header.height)) {
        throw DecodeError(Refusal::ImportFormat,
                          "Image size must be 8,16,32...2048: this image is " +
                              SidesText(header.width, header.height) +
                              " pixels. Import > Picture ... offers to resize it.");
    }
    if (sides == TgaSides::Any) {
        CheckImageSides(header.width, header.height);
    }
}

std::string describe(const TgaHeader& header) {
    return "its " + SidesText(header.width, header.height) + " " +
           std::to_string(header.bitsPerPixel) + "-bit" +
           (header.runLength() ? " run-length" : "") + " image";
}

// The fewest stream bytes that can fill `pixels` pixels: runs of the longest kind.
std::uint64_t fewestPacketBytes(std::size_t pixels, std::size_t bytesPerPixel) {
    return (pixels + kPacketPixels - 1) / kPacketPixels * (1 + bytesPerPixel);
}

// The bytes of a file read forward through a large work buffer, refilled
// when a request reaches past what it holds.
class ChunkedReader {
public:
    ChunkedReader(ByteSource& file, std::span<std::uint8_t> buffer)
        : file_(file), buffer_(buffer), bufferOffset_(file.position()) {}

    // File offset of the next byte handed out.
    std::uint64_t offset() const { return bufferOffset_ + at_; }

    // The next `count` bytes, or an empty span when the file ends first.
    std::span<const std::uint8_t> take(std::size_t count) {
        if (end_ - at_ < count) {
            refill();
            if (end_ - at_ < count) {
                return {};
            }
        }
        const auto bytes = std::span<const std::uint8_t>(buffer_).subspan(at_, count);
        at_ += count;
        return bytes;
    }

private:
    void refill() {
        const std::size_t kept = end_ - at_;
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(at_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        bufferOffset_ += at_;
        at_ = 0;
        end_ = kept + ReadAvailable(file_, buffer_.subspan(kept));
    }

    ByteSource& file_;
    std::span<std::uint8_t> buffer_;
    std::uint64_t bufferOffset_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

void readPlainPixels(ByteSource& file, const TgaHeader& header, std::span<std::uint8_t> pixels) {
    const std::uint64_t start = file.position();
    const std::size_t got = ReadAvailable(file, pixels);
    if (got < pixels.size()) {
        throw TruncatedFile(Refusal::PayloadTruncated, describe(header), start + pixels.size(),
                            start + got);
    }
}

// The pixel size is a template argument so that the copy of a run's pixel
// is a fixed-size move rather than a call.
template <std::size_t kPixelBytes>
void expandPackets(ByteSource& file, const TgaHeader& header, std::span<std::uint8_t> packed,
                   std::span<std::uint8_t> pixels) {
    const std::size_t total = header.pixelCount();
    ChunkedReader stream(file, packed);
    // `missing` counts the pixel bytes the current packet still lacks.
    const auto shortFile = [&](std::size_t missing, std::size_t pixelsAfter) {
        return TruncatedFile(
            Refusal::PayloadTruncated, describe(header),
            stream.offset() + missing + fewestPacketBytes(pixelsAfter, kPixelBytes), file.size());
    };
    std::size_t done = 0;
    while (done < total) {
        const std::uint64_t packetAt = stream.offset();
        const auto head = stream.take(1);
        if (head.empty()) {
            throw shortFile(0, total - done);
        }
        const std::size_t count = (head[0] & tga::kCountMask) + 1u;
        if (count > total - done) {
            throw DecodeError(Refusal::Damaged,
                              "The run-length packet at byte " + std::to_string(packetAt) +
                                  " runs past the end of " + describe(header) + ": it holds " +
                                  std::to_string(count) + " pixels, but only " +
                                  std::to_string(total - done) + " are left to fill.");
        }
        const auto out = pixels.subspan(done * kPixelBytes, count * kPixelBytes);
        if ((head[0] & tga::kRunPacket) != 0) {
            const auto pixel = stream.take(kPixelBytes);
            if (pixel.empty()) {
                throw shortFile(kPixelBytes, total - done - count);
            }
            for (std::size_t i = 0; i < out.size(); i += kPixelBytes) {
                std::copy_n(pixel.begin(), kPixelBytes,
                            out.begin() + static_cast<std::ptrdiff_t>(i));
            }
        } else {
            const auto raw = stream.take(out.size());
            if (raw.empty()) {
                throw shortFile(out.size(), total - done - count);
            }
            std::copy(raw.begin(), raw.end(), out.begin());
        }
        done += count;
    }
}

// One file row of B, G, R(, A) pixels into a grid row of R, G, B, A cells.
// Without alpha in the file the cells keep their A bytes.
template <std::size_t kPixelBytes>
void copyRow(std::span<const std::uint8_t> source, std::span<std::uint8_t> cells,
             bool rightToLeft) {
    const std::size_t width = cells.size() / CellGrid::kCellBytes;
    for (std::size_t column = 0; column < width; ++column) {
        const std::size_t from = (rightToLeft ? width - 1 - column : column) * kPixelBytes;
        const std::size_t to = column * CellGrid::kCellBytes;
        cells[to + CellGrid::kRed] = source[from + 2];
        cells[to + CellGrid::kGreen] = source[from + 1];
        cells[to + CellGrid::kBlue] = source[from];
        if constexpr (kPixelBytes == 4) {
            cells[to + CellGrid::kAlpha] = source[from + 3];
        }
    }
}

// The file's rows into rows of R, G, B, A cells, `rowAt(r)` giving picture
// row r (0 the top).
template <typename RowAt>
void distributeRows(const TgaHeader& header, std::span<const std::uint8_t> pixels, RowAt rowAt) {
    const std::size_t rowBytes = static_cast<std::size_t>(header.width) * header.bytesPerPixel();
    for (int fileRow = 0; fileRow < header.height; ++fileRow) {
        const int row = header.topToBottom() ? fileRow : header.height - 1 - fileRow;
        const auto source = pixels.subspan(static_cast<std::size_t>(fileRow) * rowBytes, rowBytes);
        const std::span<std::uint8_t> cells = rowAt(row);
        if (header.bitsPerPixel == 32) {
            copyRow<4>(source, cells, header.rightToLeft());
        } else {
            copyRow<3>(source, cells, header.rightToLeft());
        }
    }
}

// Reads and checks the header, then the pixel stream in file order into
// `pixels` (as large as the header asks, sized by `sized`), using `packed`
// for run-length reading.
template <typename Sized>
TgaHeader readPixelStream(ByteSource& file, TgaSides sides, Sized sized,
                          std::span<std::uint8_t> packed) {
    file.seek(0);
    std::array<std::uint8_t, tga::kHeaderBytes> first18{};
    const std::size_t got = ReadAvailable(file, first18);
    if (got < tga::kHeaderBytes) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a TGA header", tga::kHeaderBytes, got);
    }
    const TgaHeader header = parseTgaHeader(first18);
    checkImportable(header, sides);

    const std::uint64_t start = header.pixelsOffset();
    const std::size_t pixelBytes = header.pixelCount() * header.bytesPerPixel();
    const std::uint64_t needed =
        start + (header.runLength() ? fewestPacketBytes(header.pixelCount(), header.bytesPerPixel())
                                    : pixelBytes);
    if (file.size() < needed) {
        throw TruncatedFile(Refusal::PayloadTruncated, describe(header), needed, file.size());
    }
    file.seek(start);
    const std::span<std::uint8_t> pixels = sized(pixelBytes);
    if (header.runLength()) {
        if (header.bitsPerPixel == 32) {
            expandPackets<4>(file, header, packed, pixels);
        } else {
            expandPackets<3>(file, header, packed, pixels);
        }
    } else {
        readPlainPixels(file, header, pixels);
    }
    return header;
}

// The rows from the bottom up, each assembled as B, G, R(, A) and handed to
// the sink in one piece.
template <std::size_t kPixelBytes>
void writeRows(const CellGrid& grid, int width, int height, ByteSink& sink) {
    std::array<std::uint8_t, static_cast<std::size_t>(kLargestSide) * kPixelBytes> line;
    const auto out = std::span(line).first(static_cast<std::size_t>(width) * kPixelBytes);
    for (int row = height; row >= 1; --row) {
        const auto cells = grid.cells(row, 1, width);
        for (std::size_t column = 0; column < static_cast<std::size_t>(width); ++column) {
            const std::size_t from = column * CellGrid::kCellBytes;
            const std::size_t to = column * kPixelBytes;
            out[to] = cells[from + CellGrid::kBlue];
            out[to + 1] = cells[from + CellGrid::kGreen];
            out[to + 2] = cells[from + CellGrid::kRed];
            if constexpr (kPixelBytes == 4) {
                out[to + 3] = cells[from + CellGrid::kAlpha];
            }
        }
        sink.write(out);
    }
}

}  // namespace

TgaImage ImportTGA(ByteSource& file, ImageStore& store, TgaSides sides) {
    std::span<std::uint8_t> pixels;
    const TgaHeader header = readPixelStream(
        file, sides, [&](std::size_t bytes) { return pixels = store.ScratchBuffer.span(0, bytes); },
        store.PackedBuffer.span(0, store.PackedBuffer.size()));
    distributeRows(header, pixels,
                   [&](int row) { return store.PixelGrid.cells(row + 1, 1, header.width); });
    ImageProperties accepted = store.properties();
    accepted.ImageWidth = header.width;
    accepted.ImageHeight = header.height;
    accepted.HasAlpha = header.bitsPerPixel == 32;
    store.commit(accepted);
    return {header.width, header.height, header.bitsPerPixel};
}

TgaImage ReadTgaPixels(ByteSource& file, TgaSides sides, std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> packed(kReadChunk);
    const TgaHeader header = readPixelStream(
        file, sides,
        [&](std::size_t bytes) {
            stream.resize(bytes);
            return std::span<std::uint8_t>(stream);
        },
        packed);
    const std::size_t rowCells = static_cast<std::size_t>(header.width) * CellGrid::kCellBytes;
    rgba.assign(rowCells * static_cast<std::size_t>(header.height), 255);
    distributeRows(header, stream, [&](int row) {
        return std::span<std::uint8_t>(rgba).subspan(static_cast<std::size_t>(row) * rowCells,
                                                     rowCells);
    });
    return {header.width, header.height, header.bitsPerPixel};
}

TgaImage ReadTgaPicture(ByteSource& file, ImageStore& work,
                        const std::function<RgbaPlane(const TgaImage&)>& target) {
    std::span<std::uint8_t> pixels;
    const TgaHeader header = readPixelStream(
        file, TgaSides::Any,
        [&](std::size_t bytes) { return pixels = work.ScratchBuffer.span(0, bytes); },
        work.PackedBuffer.span(0, work.PackedBuffer.size()));
    const TgaImage image{header.width, header.height, header.bitsPerPixel};
    const RgbaPlane plane = target(image);
    const std::size_t rowCells = static_cast<std::size_t>(header.width) * CellGrid::kCellBytes;
    if (header.bitsPerPixel == 24) {
        for (int row = 0; row < header.height; ++row) {
            std::memset(plane.bytes + row * plane.stride, 255, rowCells);
        }
    }
    distributeRows(header, pixels, [&](int row) {
        return std::span<std::uint8_t>(plane.bytes + row * plane.stride, rowCells);
    });
    return image;
}

void WriteTGA(const ImageStore& store, bool withAlpha, ByteSink& sink) {
    const int width = store.ImageWidth;
    const int height = store.ImageHeight;
    if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide) {
        throw CommandError("There is no image to export as TGA: its size is " +
                           SidesText(width, height) + ".");
    }
    std::array<std::uint8_t, tga::kHeaderBytes> header{};
    header[tga::kImageType] = tga::kTrueColour;
    header[tga::kWidth] = static_cast<std::uint8_t>(width & 0xFF);
    header[tga::kWidth + 1] = static_cast<std::uint8_t>(width >> 8);
    header[tga::kHeight] = static_cast<std::uint8_t>(height & 0xFF);
    header[tga::kHeight + 1] = static_cast<std::uint8_t>(height >> 8);
    header[tga::kBitsPerPixel] = withAlpha ? 32 : 24;
    sink.write(header);

    if (withAlpha) {
        writeRows<4>(store.PixelGrid, width, height, sink);
    } else {
        writeRows<3>(store.PixelGrid, width, height, sink);
    }
}

}  // namespace texmill
