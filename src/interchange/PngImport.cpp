// PNG import through Qt's PNG loader, for the command-line tool. The file is
// read once, its sides are taken from the PNG header before any pixel is
// decoded, and the picture is decoded from memory with the loader pinned to
// PNG and a 64 MB allocation limit. Every format the loader makes (palette,
// grey, 16-bit) is converted to unpremultiplied 8-bit RGBA, so colours under
// zero alpha survive; the grid takes those four bytes per pixel.
#include "interchange/PngImport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstring>
#include <span>

#include "codecs/DecodeError.h"
#include "codecs/ImageSides.h"
#include "codecs/SourceReading.h"
#include "interchange/ReaderLimit.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

// 2048 x 2048 RGBA is 16 MiB before compression; a PNG that stores it needs
// little more, and the loader's limit guards the decoded side.
constexpr std::uint64_t kLargestFile = 64ull * 1024 * 1024;

QByteArray readFile(const std::string& path) {
    InputFile file(path);
    const std::uint64_t size = file.size();
    if (size > kLargestFile) {
        throw DecodeError(Refusal::Damaged, "The file holds " + ByteCount(size) +
                                                ", more than any PNG of at most 2048 \u00d7 2048 "
                                                "pixels needs.");
    }
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    const std::size_t got = ReadAvailable(
        file, {reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::size_t>(size)});
    if (got < size) {
        throw DecodeError(Refusal::PayloadTruncated,
                          "The file shrank while it was read: it had " + ByteCount(size) +
                              " when opened, but only " + ByteCount(got) + " could be read.");
    }
    return bytes;
}

QImage load(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead()) {
        throw DecodeError(Refusal::UnsupportedKind, "This is not a PNG file.");
    }
    const QSize size = reader.size();
    if (!size.isValid()) {
        throw DecodeError(Refusal::Damaged, "The PNG header could not be read: " +
                                                reader.errorString().toStdString() + ".");
    }
    if (!IsImportSide(size.width()) || !IsImportSide(size.height())) {
        throw DecodeError(Refusal::ImportFormat,
                          "PNG dimensions must be 8,16,32 ... 2048 pixels; this image is " +
                              SidesText(size.width(), size.height()) + " pixels.");
    }
    const ScopedReaderLimit limit;
    QImage image;
    if (!reader.read(&image)) {
        throw DecodeError(Refusal::Damaged, "The PNG loader could not read the pixels: " +
                                                reader.errorString().toStdString() + ".");
    }
    if (image.size() != size) {
        throw DecodeError(Refusal::Damaged, "The PNG file loads as " +
                                                SidesText(image.width(), image.height()) +
                                                " pixels, where its header says " +
                                                SidesText(size.width(), size.height()) + ".");
    }
    return image;
}

void importPng(const std::string& path, ImageStore& store) {
    const QImage image = load(readFile(path));
    const bool hasAlpha = image.hasAlphaChannel();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        throw DecodeError(Refusal::Damaged, "There is no memory to convert " +
                                                SidesText(image.width(), image.height()) +
                                                " pixels.");
    }
    const int width = rgba.width();
    for (int y = 0; y < rgba.height(); ++y) {
        const auto cells = store.PixelGrid.cells(y + 1, 1, width);
        std::memcpy(cells.data(), rgba.constScanLine(y), cells.size());
    }
    ImageProperties accepted = store.properties();
    accepted.ImageWidth = width;
    accepted.ImageHeight = rgba.height();
    accepted.HasAlpha = hasAlpha;
    store.commit(accepted);
}

}  // namespace

void ImportPNG(const std::string& path, ImageStore& store) {
    try {
        importPng(path, store);
    } catch (DecodeError& error) {
        error.setPath(path);
        throw;
    }
}

}  // namespace texmill
