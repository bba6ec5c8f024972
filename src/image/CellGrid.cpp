#include "image/CellGrid.h"

#include <string>

#include "util/CommandError.h"

namespace texmill {

namespace {
constexpr std::size_t kRowBytes = static_cast<std::size_t>(CellGrid::kSide) * CellGrid::kCellBytes;
}

CellGrid::CellGrid() : bytes_(std::make_unique<std::uint8_t[]>(kRowBytes * kSide)) {}

std::size_t CellGrid::offsetOf(int row, int column, int count) const {
    if (row < 1 || row > kSide || column < 1 || count < 0 || column > kSide ||
        count > kSide - column + 1) {
        throw CommandError("Grid index out of range: row " + std::to_string(row) + ", columns " +
                           std::to_string(column) + " to " + std::to_string(column + count - 1));
    }
    return static_cast<std::size_t>(row - 1) * kRowBytes +
           static_cast<std::size_t>(column - 1) * kCellBytes;
}

std::span<std::uint8_t> CellGrid::cells(int row, int column, int count) {
    return {bytes_.get() + offsetOf(row, column, count),
            static_cast<std::size_t>(count) * kCellBytes};
}

std::span<const std::uint8_t> CellGrid::cells(int row, int column, int count) const {
    return {bytes_.get() + offsetOf(row, column, count),
            static_cast<std::size_t>(count) * kCellBytes};
}

}  // namespace texmill
