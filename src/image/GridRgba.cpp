/*
 * Copies the image out of the grid one checked row at a time, shifting from the grid's rows from 1
 * to buffer rows from 0.
 */
#include "image/GridRgba.h"

#include <algorithm>
#include <cstddef>

namespace texmill {

std::vector<std::uint8_t> GridRgba(const CellGrid& grid, int width, int height, bool hasAlpha) {
    const auto rowBytes = static_cast<std::size_t>(width) * CellGrid::kCellBytes;
    std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto row = grid.cells(y + 1, 1, width);
        std::uint8_t* target = out.data() + rowBytes * static_cast<std::size_t>(y);
        std::copy(row.begin(), row.end(), target);
        if (!hasAlpha) {
            // Starts at the first alpha byte and steps by whole cells, so the colour stays as
            // copied.
            for (std::size_t at = 3; at < rowBytes; at += 4) {
                target[at] = 255;
            }
        }
    }
    return out;
}

}  // namespace texmill
