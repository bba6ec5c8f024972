/*
 * Flips alpha in place within ImageWidth x ImageHeight, leaving cells outside the image alone; an
 * alpha of 200 becomes 55.
 */
#include "image/AlphaEdit.h"

namespace texmill {

void InvertAlphaBytes(ImageStore& store) {
    for (int row = 1; row <= store.ImageHeight; ++row) {
        const auto cells = store.PixelGrid.cells(row, 1, store.ImageWidth);
        for (std::size_t a = CellGrid::kAlpha; a < cells.size(); a += CellGrid::kCellBytes) {
            cells[a] = static_cast<std::uint8_t>(255 - cells[a]);
        }
    }
}

}  // namespace texmill
