/*
 * Copies a level of four-byte pixels into the grid row by row, swapping the first and third byte
 * of each. The payload size is checked once up front, since the loop reads through a bare pointer.
 */
#include "codecs/blocks/BgraRows.h"

#include <string>

#include "util/CommandError.h"

namespace texmill {

void CopyBgraLevel(std::span<const std::uint8_t> payload, int width, int height, CellGrid& grid) {
    // A negative width wraps to a huge value here, but the check below throws before it is used.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * CellGrid::kCellBytes;
    // Division drops an incomplete last pixel: for 2x2, 15 bytes give 3, which is less than 4, and
    // throw.
    if (width < 0 || height < 0 ||
        payload.size() / CellGrid::kCellBytes < static_cast<std::size_t>(width) * height) {
        throw CommandError("Pixel data of " + std::to_string(payload.size()) +
                           " bytes does not cover a " + std::to_string(width) + "x" +
                           std::to_string(height) + " level");
    }
    const std::uint8_t* from = payload.data();
    for (int y = 1; y <= height; ++y, from += rowBytes) {
        std::uint8_t* to = grid.cells(y, 1, width).data();
        // Each cell is read whole before it is written, so the payload may
        // be the grid's own memory, turned in place.
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            const std::uint8_t blue = from[i];
            const std::uint8_t green = from[i + 1];
            const std::uint8_t red = from[i + 2];
            const std::uint8_t alpha = from[i + 3];
            to[i] = red;
            to[i + 1] = green;
            to[i + 2] = blue;
            to[i + 3] = alpha;
        }
    }
}

}  // namespace texmill
