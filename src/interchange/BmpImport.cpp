// BMP import through Qt's BMP loader. The file is read once, checked by
// CheckBmpHeader, and decoded from memory with the loader pinned to BMP and a
// 64 MB allocation limit. What the loader makes must be what the header
// promised (the same sides; 24-bit colour for an image) or nothing changes.
// Run-length streams are walked first and taken only when they set every
// pixel once, inside its row: the loader leaves pixels a stream never
// reaches as uninitialised memory, and readers disagree on runs that cross
// a row's end. A mask takes each pixel's colour and ignores any alpha the
// file carries. 16-bit pixels are read here rather than by the loader,
// which widens 5- and 6-bit channels by a shift alone (white would be 248);
// their channels are widened by bit replication, so white is 255.
#include "interchange/BmpImport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <span>

#include "codecs/formats/BmpLayout.h"
#include "image/ImageSides.h"
#include "interchange/ReaderLimit.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

std::span<std::uint8_t> asBytes(QByteArray& bytes, qsizetype from, qsizetype count) {
    return {reinterpret_cast<std::uint8_t*>(bytes.data()) + from, static_cast<std::size_t>(count)};
}

// Reads the head, checks it, then reads the rest of the file.
QByteArray readChecked(const std::string& path, BmpLayer layer, int imageWidth, int imageHeight,
                       BmpHeader& header) {
    InputFile file(path);
    const std::uint64_t size = file.size();
    QByteArray bytes(static_cast<qsizetype>(std::min<std::uint64_t>(size, bmp::kHeadBytes)),
                     Qt::Uninitialized);
    const std::size_t headGot = ReadAvailable(file, asBytes(bytes, 0, bytes.size()));
    header = CheckBmpHeader(asBytes(bytes, 0, static_cast<qsizetype>(headGot)), size, layer,
                            imageWidth, imageHeight);
    // The checks bound the size by bmp::kLargestFile.
    const qsizetype headSize = bytes.size();
    bytes.resize(static_cast<qsizetype>(size));
    const std::size_t restGot =
        ReadAvailable(file, asBytes(bytes, headSize, bytes.size() - headSize));
    if (headGot + restGot < size) {
        throw DecodeError(Refusal::PayloadTruncated,
                          "The file shrank while it was read: it had " + ByteCount(size) +
                              " when opened, but only " + ByteCount(headGot + restGot) +
                              " could be read.");
    }
    return bytes;
}

void decode(const QByteArray& bytes, QImage& canvas) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    if (!reader.read(&canvas)) {
        throw DecodeError(Refusal::Damaged, "The BMP loader could not read the pixels: " +
                                                reader.errorString().toStdString() + ".");
    }
}

QImage loadPlain(const QByteArray& bytes) {
    QImage image;
    decode(bytes, image);
    return image;
}

// `bits` bits of `value` to eight, repeating them below themselves.
unsigned widenChannel(unsigned value, int bits) {
    if (bits <= 0) {
        return 0;
    }
    if (bits >= 8) {
        return value >> (bits - 8);
    }
    unsigned wide = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) {
        wide = (wide << bits) | value;
    }
    return wide >> (filled - 8);
}

// One colour's bits in a 16-bit pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    unsigned of(std::uint32_t pixel) const { return widenChannel((pixel & mask) >> shift, bits); }
};

Channel channelOf(std::uint32_t mask) {
    if (mask == 0) {
        return {};
    }
    return {mask, std::countr_zero(mask), std::popcount(mask)};
}

// 16-bit pixels, bottom-up rows from header.pixelStart: 5-5-5 without
// masks, else the red, green and blue masks after a short information
// header or inside a V4/V5 one.
QImage loadSixteenBit(const QByteArray& bytes, const BmpHeader& header) {
    const auto byteAt = [&](std::uint64_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(bytes[static_cast<qsizetype>(at)]));
    };
    const auto wordAt = [&](std::uint64_t at) { return byteAt(at) | byteAt(at + 1) << 8; };
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (header.compression == bmp::kBitFields) {
        const std::uint64_t at = header.infoSize >= bmp::kV4Info
                                     ? bmp::kHeaderBytes
                                     : bmp::kFileHeaderBytes + header.infoSize;
        for (int i = 0; i < 3; ++i) {
            masks[i] = wordAt(at + 4 * i) | wordAt(at + 4 * i + 2) << 16;
        }
    }
    const Channel red = channelOf(masks[0]);
    const Channel green = channelOf(masks[1]);
    const Channel blue = channelOf(masks[2]);
    const std::uint64_t end = header.pixelStart + header.rowStride * header.height;
    if (end > static_cast<std::uint64_t>(bytes.size())) {
        throw DecodeError(Refusal::PayloadTruncated, "The BMP file ends inside its pixels.");
    }
    QImage image(header.width, header.height, QImage::Format_RGB888);
    if (image.isNull()) {
        throw DecodeError(
            Refusal::Damaged,
            "There is no memory for " + SidesText(header.width, header.height) + " pixels.");
    }
    for (int y = 0; y < header.height; ++y) {
        const std::uint64_t row = header.pixelStart + header.rowStride * static_cast<std::uint64_t>(
                                                                             header.height - 1 - y);
        uchar* out = image.scanLine(y);
        for (int x = 0; x < header.width; ++x, out += 3) {
            const std::uint32_t pixel = wordAt(row + 2 * static_cast<std::uint64_t>(x));
            out[0] = static_cast<uchar>(red.of(pixel));
            out[1] = static_cast<uchar>(green.of(pixel));
            out[2] = static_cast<uchar>(blue.of(pixel));
        }
    }
    return image;
}

QImage load(const QByteArray& bytes, const BmpHeader& header, BmpLayer layer) {
    if (header.bitCount == 16) {
        return loadSixteenBit(bytes, header);
    }
    const ScopedReaderLimit limit;
    if (header.runLength()) {
        CheckRunLengthRows(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())),
                           header);
    }
    const QImage loaded = loadPlain(bytes);
    if (loaded.width() != header.width || loaded.height() != header.height) {
        throw DecodeError(Refusal::Damaged, "The BMP file loads as " +
                                                SidesText(loaded.width(), loaded.height()) +
                                                " pixels, where its header says " +
                                                SidesText(header.width, header.height) + ".");
    }
    if (layer != BmpLayer::Mask && loaded.format() != QImage::Format_RGB32 &&
        loaded.format() != QImage::Format_ARGB32) {
        throw DecodeError(Refusal::Damaged,
                          "The BMP file loads as a palette or grey picture, where its header says "
                          "24-bit colour.");
    }
    return loaded;
}

// R, G, B bytes per pixel. Alpha from the file is dropped before converting,
// so that no conversion can weigh the colours by it.
QImage toRgb888(QImage loaded) {
    if (loaded.format() == QImage::Format_ARGB32) {
        loaded.reinterpretAsFormat(QImage::Format_RGB32);
    }
    QImage rgb = loaded.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        throw DecodeError(Refusal::Damaged, "There is no memory to convert " +
                                                SidesText(loaded.width(), loaded.height()) +
                                                " pixels.");
    }
    return rgb;
}

void storeImage(const QImage& rgb, ImageStore& store) {
    const int width = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        std::uint8_t* cell = store.PixelGrid.cells(y + 1, 1, width).data();
        for (int x = 0; x < width; ++x, in += 3, cell += CellGrid::kCellBytes) {
            cell[CellGrid::kRed] = in[0];
            cell[CellGrid::kGreen] = in[1];
            cell[CellGrid::kBlue] = in[2];
        }
    }
}

void storeMask(const QImage& rgb, ImageStore& store) {
    const int width = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        std::uint8_t* cell = store.PixelGrid.cells(y + 1, 1, width).data();
        for (int x = 0; x < width; ++x, in += 3, cell += CellGrid::kCellBytes) {
            cell[CellGrid::kAlpha] = static_cast<std::uint8_t>((in[0] + in[1] + in[2]) / 3);
        }
    }
}

void importBmp(const std::string& path, BmpLayer layer, ImageStore& store) {
    BmpHeader header;
    const QByteArray bytes = readChecked(path, layer, store.ImageWidth, store.ImageHeight, header);
    const QImage rgb = toRgb888(load(bytes, header, layer));

    ImageProperties accepted = store.properties();
    if (layer == BmpLayer::Image) {
        // Alpha of another size no longer belongs to any pixel.
        if (accepted.ImageWidth != header.width || accepted.ImageHeight != header.height) {
            accepted.HasAlpha = false;
        }
        accepted.ImageWidth = header.width;
        accepted.ImageHeight = header.height;
        storeImage(rgb, store);
    } else {
        accepted.HasAlpha = true;
        storeMask(rgb, store);
    }
    store.commit(accepted);
}

}  // namespace

QImage ReadBmpPicture(const std::string& path) {
    return WithRefusalPath(path, [&] {
        BmpHeader header;
        const QByteArray bytes = readChecked(path, BmpLayer::Picture, 0, 0, header);
        return load(bytes, header, BmpLayer::Picture);
    });
}

void ImportBMP(const std::string& path, BmpLayer layer, ImageStore& store) {
    WithRefusalPath(path, [&] { importBmp(path, layer, store); });
}

}  // namespace texmill
