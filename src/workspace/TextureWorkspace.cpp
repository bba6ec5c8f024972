/*
 * Keeps the two preview bitmaps in step with the pixel grid. After the image changes,
 * resizePreviews must run before RGB2Bitm, which writes rows straight into the bitmaps and throws
 * CommandError when one does not fit. refreshPreviews makes these calls in the right order and
 * refits the drawing rectangle between them.
 */
#include "workspace/TextureWorkspace.h"

#include <string>

#include "util/CommandError.h"
#include "workspace/BusyCursor.h"

namespace texmill {

namespace {

// At three bytes a pixel this allows widths up to 10922 (32766 bytes); 10923 needs 32769 and is
// refused.
constexpr qsizetype kMaxScanLineBytes = 32768;

// The scan line of bitmap row `line`, checked to hold `width` pixels.
uchar* checkedScanLine(QImage& bitmap, int line, int width) {
    // The format test also refuses a null QImage, which reports an invalid format; the product is
    // taken in long long so that a huge width cannot overflow.
    if (bitmap.format() != QImage::Format_BGR888 || line < 0 || line >= bitmap.height() ||
        width > bitmap.width() || 3LL * width > kMaxScanLineBytes) {
        throw CommandError("Preview bitmap index out of range: line " + std::to_string(line) +
                           ", " + std::to_string(width) + " pixels");
    }
    return bitmap.scanLine(line);
}

}  // namespace

// A 0 x 0 QImage is null, so nothing can be copied into either bitmap until resizePreviews has
// given it a size.
TextureWorkspace::TextureWorkspace()
    : RgbPreview(0, 0, QImage::Format_BGR888), AlphaPreview(0, 0, QImage::Format_BGR888) {}

// A newly made bitmap has uninitialised pixels and needs filling before it is drawn.
void TextureWorkspace::resizePreviews() {
    for (QImage* bitmap : {&RgbPreview, &AlphaPreview}) {
        if (bitmap->width() != ImageWidth || bitmap->height() != ImageHeight ||
            bitmap->format() != QImage::Format_BGR888) {
            *bitmap = QImage(ImageWidth, ImageHeight, QImage::Format_BGR888);
        }
    }
}

texmill::PreviewRect TextureWorkspace::refreshPreviews(const QString& selector) {
    resizePreviews();
    // Copied before fitPreview replaces it.
    const texmill::PreviewRect previous = PreviewRect;
    fitPreview();
    RGB2Bitm(selector);
    return previous;
}

void TextureWorkspace::fitPreview() {
    PreviewRect = fitPreviewRect(ImageWidth, ImageHeight);
}

void TextureWorkspace::RGB2Bitm(const QString& selector) {
    const BusyCursor busy;
    const bool colour = selector == QLatin1String("Both") || selector == QLatin1String("RGB");
    const bool alpha = selector == QLatin1String("Both") || selector == QLatin1String("A");
    if (!colour && !alpha) {
        return;
    }
    const int width = ImageWidth;
    // One pass over each grid row feeds both bitmaps, so "Both" reads the
    // grid once.
    for (int y = 1; y <= ImageHeight; ++y) {
        // Grid rows and columns count from 1 and bitmap rows from 0, hence y here and y - 1 for
        // the scan lines.
        const std::uint8_t* cell = PixelGrid.cells(y, 1, width).data();
        uchar* rgb = colour ? checkedScanLine(RgbPreview, y - 1, width) : nullptr;
        uchar* grey = alpha ? checkedScanLine(AlphaPreview, y - 1, width) : nullptr;
        if (rgb && grey) {
            for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, rgb += 3, grey += 3) {
                // Format_BGR888 stores blue first, so the bytes are placed by the grid's named
                // offsets instead of being copied in one block.
                rgb[0] = cell[CellGrid::kBlue];
                rgb[1] = cell[CellGrid::kGreen];
                rgb[2] = cell[CellGrid::kRed];
                grey[0] = grey[1] = grey[2] = cell[CellGrid::kAlpha];
            }
        } else if (rgb) {
            for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, rgb += 3) {
                rgb[0] = cell[CellGrid::kBlue];
                rgb[1] = cell[CellGrid::kGreen];
                rgb[2] = cell[CellGrid::kRed];
            }
        } else {
            for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, grey += 3) {
                grey[0] = grey[1] = grey[2] = cell[CellGrid::kAlpha];
            }
        }
    }
}

QString textureNameOf(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1) and a leading one (0), so ".stone" stays whole while "a.b.ptx" gives
    // "a.b".
    return dot <= 0 ? name : name.left(dot);
}

}  // namespace texmill
