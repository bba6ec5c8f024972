/*
 * Takes a picture from its decoded pixels to the grid, and back. EditPicture flips and then
 * resizes to the sides EditedSides works out; PlacePicture copies the outcome into the grid and
 * commits its properties. PinnedEdits settles the sides beforehand, so that EditedSides later
 * gives the same answer for a picture of another size. Pixels are RGBA8888 between these steps,
 * and premultiplied only inside the resize.
 */
#include "interchange/PictureEdit.h"

#include <cstring>
#include <thread>

#include "image/ImageSides.h"
#include "image/Resample.h"
#include "interchange/ImageFiles.h"
#include "util/DecodeError.h"

namespace texmill {

namespace {

// Takes the picture's pixels: a picture no one else holds is premultiplied
// in place, so a large one is not held twice.
QImage resized(Picture picture, QSize to) {
    // An opaque picture is its own premultiplied form.
    const QImage::Format format =
        picture.hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    QImage from = std::move(picture.pixels);
    from.convertTo(format);
    QImage out(to, format);
    // Both the conversion and the new image are null when memory runs out, so they are tested
    // before their bytes are handed to the filter.
    if (from.isNull() || out.isNull()) {
        throw DecodeError(Refusal::Damaged, "Out of memory: there is no room to resize " +
                                                SidesText(from.width(), from.height()) +
                                                " pixels to " + SidesText(to.width(), to.height()) +
                                                ".");
    }
    // Each image passes its own bytes per line. hardware_concurrency() may return 0 when the
    // number of cores is unknown, so at least one thread is asked for.
    ResizeLanczos({from.constBits(), from.width(), from.height(), from.bytesPerLine()},
                  {out.bits(), out.width(), out.height(), out.bytesPerLine()},
                  static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    return out.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

QSize NearestPowerOfTwoSides(QSize sides) {
    return {NearestPowerOfTwoSide(sides.width()), NearestPowerOfTwoSide(sides.height())};
}

QSize EditedSides(QSize sides, const PictureEdits& edits) {
    switch (edits.resize) {
        case ResizeKind::None:
            return sides;
        case ResizeKind::Sides:
            return edits.sides;
        case ResizeKind::PowersOfTwo:
            return NearestPowerOfTwoSides(sides);
    }
    // Only a value outside the enumerators gets here.
    return sides;
}

PictureEdits PinnedEdits(QSize sides, PictureEdits edits) {
    if (edits.resize != ResizeKind::None) {
        // For a 300 × 100 picture, PowersOfTwo becomes Sides of 256 × 128. The same picture read
        // at half scale, 150 × 50, then still ends at 256 × 128, where working it out again would
        // give 128 × 64.
        edits.sides = EditedSides(sides, edits);
        edits.resize = ResizeKind::Sides;
    }
    return edits;
}

Picture EditPicture(Picture picture, const PictureEdits& edits) {
    if (edits.flip) {
        picture.pixels = std::move(picture.pixels).mirrored(false, true);
    }
    const QSize to = EditedSides(picture.pixels.size(), edits);
    // With equal sides the filter is skipped, so the pixels are not rounded by a trip through
    // premultiplied values.
    if (to != picture.pixels.size()) {
        // Kept aside because the next statement moves the picture away while building its
        // replacement.
        const bool alpha = picture.hasAlpha;
        picture = {resized(std::move(picture), to), alpha};
    }
    return picture;
}

void PlacePicture(const Picture& picture, ImageStore& store) {
    const QImage& pixels = picture.pixels;
    // Runs before the first cell is written, so a refusal leaves the grid as it was.
    CheckImageSides(pixels.width(), pixels.height());
    const auto width = static_cast<std::size_t>(pixels.width());
    for (int y = 0; y < pixels.height(); ++y) {
        const auto cells = store.PixelGrid.cells(y + 1, 1, pixels.width());
        // A picture without alpha was converted with alpha 255.
        std::memcpy(cells.data(), pixels.constScanLine(y), width * CellGrid::kCellBytes);
    }
    // Starts from the current properties so that the others are carried over; the new sides are
    // committed once their pixels are in place.
    ImageProperties accepted = store.properties();
    accepted.ImageWidth = pixels.width();
    accepted.ImageHeight = pixels.height();
    accepted.HasAlpha = picture.hasAlpha;
    store.commit(accepted);
}

Picture PictureOfGrid(const ImageStore& store) {
    // An image without alpha comes from GridToImage as RGB888, and the conversion gives it alpha
    // 255 whatever the grid's alpha bytes hold.
    return {GridToImage(store).convertToFormat(QImage::Format_RGBA8888), store.HasAlpha};
}

}  // namespace texmill
