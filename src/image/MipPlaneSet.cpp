/*
 * Keeps the four planes one after another in a single zeroed allocation and hands out row spans
 * after a bounds check.
 */
#include "image/MipPlaneSet.h"

#include <string>

#include "util/CommandError.h"

namespace texmill {

namespace {
constexpr std::size_t kPlaneBytes =
    static_cast<std::size_t>(MipPlaneSet::kSide) * MipPlaneSet::kSide;
}

MipPlaneSet::MipPlaneSet() : bytes_(AllocateZeroed(kPlaneBytes * kPlanes)) {}

std::span<std::uint8_t> MipPlaneSet::row(int channel, int row, int column, int count) {
    // The column is checked before the count, so kSide - column + 1 cannot overflow, as column +
    // count could. A count of 0 passes and gives an empty span.
    if (channel < 0 || channel >= kPlanes || row < 1 || row > kSide || column < 1 ||
        column > kSide || count < 0 || count > kSide - column + 1) {
        throw CommandError("Mip plane index out of range: plane " + std::to_string(channel) +
                           ", row " + std::to_string(row) + ", columns " + std::to_string(column) +
                           " to " + std::to_string(column + count - 1));
    }
    // Plane 1, row 2, column 3 lies at 2049 x 2049 + 2049 + 2.
    const std::size_t offset = static_cast<std::size_t>(channel) * kPlaneBytes +
                               static_cast<std::size_t>(row - 1) * kSide +
                               static_cast<std::size_t>(column - 1);
    return {bytes_.get() + offset, static_cast<std::size_t>(count)};
}

}  // namespace texmill
