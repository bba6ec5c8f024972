#include "workspace/TextureWorkspace.h"

#include <string>

#include "util/CommandError.h"
#include "workspace/BusyCursor.h"

namespace texmill {

namespace {

constexpr qsizetype kMaxScanLineBytes = 32768;

// The scan line of bitmap row `line`, checked to hold `width` pixels.
uchar* checkedScanLine(QImage& bitmap, int line, int width) {
    if (bitmap.format() != QImage::Format_BGR888 || line < 0 || line >= bitmap.height() ||
        width > bitmap.width() || 3LL * width > kMaxScanLineBytes) {
        throw CommandError("Preview bitmap index out of range: line " + std::to_string(line) +
                           ", " + std::to_string(width) + " pixels");
    }
    return bitmap.scanLine(line);
}

}  // namespace

TextureWorkspace::TextureWorkspace()
    : RgbPreview(0, 0, QImage::Format_BGR888), AlphaPreview(0, 0, QImage::Format_BGR888) {}

void TextureWorkspace::resizePreviews() {
    RgbPreview = QImage(ImageWidth, ImageHeight, QImage::Format_BGR888);
    AlphaPreview = QImage(ImageWidth, ImageHeight, QImage::Format_BGR888);
}

void TextureWorkspace::fitPreview() {
    PreviewRect = fitPreviewRect(ImageWidth, ImageHeight);
}

void TextureWorkspace::RGB2Bitm(const QString& selector) {
    const BusyCursor busy;
    const bool colour = selector == QLatin1String("Both") || selector == QLatin1String("RGB");
    const bool alpha = selector == QLatin1String("Both") || selector == QLatin1String("A");
    const int width = ImageWidth;
    for (int y = 1; colour && y <= ImageHeight; ++y) {
        const std::uint8_t* cell = PixelGrid.cells(y, 1, width).data();
        uchar* line = checkedScanLine(RgbPreview, y - 1, width);
        for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, line += 3) {
            line[0] = cell[CellGrid::kBlue];
            line[1] = cell[CellGrid::kGreen];
            line[2] = cell[CellGrid::kRed];
        }
    }
    for (int y = 1; alpha && y <= ImageHeight; ++y) {
        const std::uint8_t* cell = PixelGrid.cells(y, 1, width).data();
        uchar* line = checkedScanLine(AlphaPreview, y - 1, width);
        for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, line += 3) {
            line[0] = line[1] = line[2] = cell[CellGrid::kAlpha];
        }
    }
}

}  // namespace texmill
