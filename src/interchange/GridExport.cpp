/*
 * Turns the store's grid into a QImage or a run of raw bytes and puts the result on disk through
 * QSaveFile. Both writers refuse an empty store before a file is opened, then write into
 * QSaveFile's temporary file, and the target is replaced only by the final commit. Failures leave
 * as CommandError, and those of the file or the encoder name the path.
 */
#include "interchange/GridExport.h"

#include <QSaveFile>
#include <cstring>

#include "util/CommandError.h"

namespace texmill {

namespace {

[[noreturn]] void failWrite(const QString& path, const QString& reason) {
    throw CommandError(QStringLiteral("Cannot write %1: %2").arg(path, reason).toStdString());
}

void commit(QSaveFile& file, const QString& path) {
    if (!file.commit()) {
        failWrite(path, file.errorString());
    }
}

void requireImage(const ImageStore& store) {
    if (store.ImageWidth <= 0 || store.ImageHeight <= 0) {
        throw CommandError("There is no image to write");
    }
}

}  // namespace

QImage gridToImage(const ImageStore& store) {
    requireImage(store);
    const int width = store.ImageWidth;
    QImage image(width, store.ImageHeight,
                 store.HasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    for (int y = 1; y <= store.ImageHeight; ++y) {
        const std::uint8_t* cell = store.PixelGrid.cells(y, 1, width).data();
        // Grid rows count from 1 and scan lines from 0. Each line is fetched by number because
        // QImage pads lines to four bytes: five RGB888 pixels fill 15 bytes but take 16.
        uchar* line = image.scanLine(y - 1);
        if (store.HasAlpha) {
            // RGBA8888 has the byte order of the grid's cells, so a row is copied whole.
            std::memcpy(line, cell, static_cast<std::size_t>(width) * CellGrid::kCellBytes);
            continue;
        }
        for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, line += 3) {
            line[0] = cell[CellGrid::kRed];
            line[1] = cell[CellGrid::kGreen];
            line[2] = cell[CellGrid::kBlue];
        }
    }
    return image;
}

void writePng(const ImageStore& store, const QString& path) {
    const QImage image = gridToImage(store);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        failWrite(path, file.errorString());
    }
    if (!image.save(&file, "PNG")) {
        // Drops what the encoder wrote so far, so that a partial PNG cannot take the target's
        // place.
        file.cancelWriting();
        failWrite(path, QStringLiteral("the PNG encoder failed"));
    }
    commit(file, path);
}

void writeRawRgba(const ImageStore& store, const QString& path) {
    requireImage(store);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        failWrite(path, file.errorString());
    }
    const qint64 rowBytes = static_cast<qint64>(store.ImageWidth) * CellGrid::kCellBytes;
    for (int y = 1; y <= store.ImageHeight; ++y) {
        const auto row = store.PixelGrid.cells(y, 1, store.ImageWidth);
        // A short count is a failure too, not only the -1 of an error.
        if (file.write(reinterpret_cast<const char*>(row.data()), rowBytes) != rowBytes) {
            file.cancelWriting();
            failWrite(path, file.errorString());
        }
    }
    commit(file, path);
}

}  // namespace texmill
