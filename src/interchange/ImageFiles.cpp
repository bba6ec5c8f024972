/*
 * Writes the store's image, or a QImage handed in, to a file in one of several formats, and reads
 * a TGA into the store. The exports first check that the store holds an image, then pass a codec a
 * sink that is committed after the codec returns. PNG takes a longer way: the grid becomes a
 * QImage, which is encoded whole in memory before a file is involved. Errors travel as exceptions,
 * so one thrown at any step skips the commit.
 */
#include "interchange/ImageFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstring>

#include "codecs/formats/BmpLayout.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

void requireImage(const ImageStore& store) {
    if (store.ImageWidth < 1 || store.ImageHeight < 1) {
        throw CommandError("There is no image to write.");
    }
}

// Runs `write` into a new file that replaces `path` only when complete.
template <typename Write>
void writeAtomically(const std::string& path, Write&& write) {
    AtomicFileSink sink(path);
    write(sink);
    // Reached only when `write` returned: an exception from it passes this line by, and the sink
    // goes out of scope uncommitted.
    sink.commit();
}

}  // namespace

QImage GridToImage(const ImageStore& store) {
    const int width = store.ImageWidth;
    QImage image(width, store.ImageHeight,
                 store.HasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // QImage answers a failed allocation with a null image, which has no lines to write to. Sides
    // of 0 give a null image as well, so a caller that wants the message about a missing image
    // checks the store first, as ExportPngFile does.
    if (image.isNull()) {
        throw CommandError("Not enough memory for a " + std::to_string(width) + " \u00d7 " +
                           std::to_string(store.ImageHeight) + " image.");
    }
    for (int y = 1; y <= store.ImageHeight; ++y) {
        const std::uint8_t* cell = store.PixelGrid.cells(y, 1, width).data();
        // Asked for on each row, since RGB888 lines are padded to four bytes and do not follow
        // each other directly: a line of 3 pixels holds 9 bytes and takes 12.
        uchar* line = image.scanLine(y - 1);
        if (store.HasAlpha) {
            std::memcpy(line, cell, static_cast<std::size_t>(width) * CellGrid::kCellBytes);
            continue;
        }
        for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, line += 3) {
            // The source steps by a whole cell and the target by three bytes, which leaves the
            // alpha byte behind.
            line[0] = cell[CellGrid::kRed];
            line[1] = cell[CellGrid::kGreen];
            line[2] = cell[CellGrid::kBlue];
        }
    }
    return image;
}

void SaveUncompressedPtxFile(ImageStore& store, const PtxWriteSettings& settings,
                             const std::string& path) {
    requireImage(store);
    writeAtomically(path, [&](ByteSink& sink) { WriteUncompressedPTX(store, settings, sink); });
}

void ExportTgaFile(const ImageStore& store, const std::string& path) {
    requireImage(store);
    writeAtomically(path, [&](ByteSink& sink) { WriteTGA(store, store.HasAlpha, sink); });
}

void ExportBmpFile(const ImageStore& store, BmpLayer layer, const std::string& path) {
    requireImage(store);
    writeAtomically(path, [&](ByteSink& sink) {
        if (layer == BmpLayer::Image) {
            WriteBmpImage(store, sink);
        } else {
            WriteBmpMask(store, sink);
        }
    });
}

void WritePictureFile(const QImage& image, PictureKind kind, const std::string& path) {
    const PictureKindRow& row = PictureKindInfo(kind);
    // A kind without alpha takes the colours as they are, never their
    // premultiplied values.
    const QImage source = row.holdsAlpha || !image.hasAlphaChannel()
                              ? image
                              : image.convertToFormat(QImage::Format_RGB888);
    // Encoding into memory first means that an encoder's failure is reported before the file is
    // touched, and the finished bytes can go to a ByteSink in one write.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // A kind with an empty Qt format has no encoder to name and fails with the same message. The
    // name is copied into a std::string because save() needs a terminated string, which a
    // string_view does not promise.
    if (row.qtFormat.empty() || !source.save(&buffer, std::string(row.qtFormat).c_str())) {
        throw CommandError("Cannot write " + path + ": the " + std::string(row.label) +
                           " encoder failed.");
    }
    writeAtomically(path, [&](ByteSink& sink) {
        sink.write(std::span(reinterpret_cast<const std::uint8_t*>(encoded.constData()),
                             static_cast<std::size_t>(encoded.size())));
    });
}

void WritePngFile(const QImage& image, const std::string& path) {
    WritePictureFile(image, PictureKind::Png, path);
}

void ExportPngFile(const ImageStore& store, const std::string& path) {
    requireImage(store);
    WritePngFile(GridToImage(store), path);
}

void ExportRawRgbaFile(const ImageStore& store, const std::string& path) {
    requireImage(store);
    writeAtomically(path, [&](ByteSink& sink) {
        for (int y = 1; y <= store.ImageHeight; ++y) {
            const auto row = store.PixelGrid.cells(y, 1, store.ImageWidth);
            if (store.HasAlpha) {
                // With alpha, the grid's cells already are the output's bytes.
                sink.write(row);
                continue;
            }
            // `c` counts bytes, not pixels: a row of 2 pixels has 8 bytes, and `c` takes the
            // values 0 and 4.
            for (std::size_t c = 0; c < row.size(); c += CellGrid::kCellBytes) {
                sink.writeU8(row[c + CellGrid::kRed]);
                sink.writeU8(row[c + CellGrid::kGreen]);
                sink.writeU8(row[c + CellGrid::kBlue]);
                sink.writeU8(255);
            }
        }
    });
}

TgaImage ImportTgaFile(const std::string& path, ImageStore& store) {
    InputFile file(path);
    // The file is opened outside this call, so only what ImportTGA throws passes through
    // WithRefusalPath; an error in opening leaves as InputFile throws it.
    return WithRefusalPath(path, [&] { return ImportTGA(file, store); });
}

}  // namespace texmill
