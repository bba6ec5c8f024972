/*
 * Turns 1-based rows and columns into byte ranges of a grid whose memory is either its own or the
 * caller's. The constructors check the sides and set the stride; both cells overloads then go
 * through offsetOf, which refuses a range that leaves its row.
 */
#include "image/CellGrid.h"

#include <string>

#include "util/CommandError.h"

namespace texmill {

namespace {

std::size_t rowBytesOf(int columns) {
    return static_cast<std::size_t>(columns) * CellGrid::kCellBytes;
}

void requireSides(int rows, int columns) {
    if (rows < 1 || rows > CellGrid::kSide || columns < 1 || columns > CellGrid::kSide) {
        throw CommandError("A grid of " + std::to_string(columns) + "x" + std::to_string(rows) +
                           " cells is outside 1 to " + std::to_string(CellGrid::kSide));
    }
}

}  // namespace

CellGrid::CellGrid() : CellGrid(kSide, kSide) {}

CellGrid::CellGrid(int rows, int columns) {
    // Must come before the size arithmetic, where a negative side would turn into a huge unsigned
    // number.
    requireSides(rows, columns);
    rows_ = rows;
    columns_ = columns;
    rowBytes_ = rowBytesOf(columns);
    owned_ = AllocateZeroed(rowBytes_ * static_cast<std::size_t>(rows));
    bytes_ = owned_.get();
}

// Borrows the memory without copying it, so it must outlive the grid. The stride test runs before
// the division and so rules out a zero divisor. Three rows of 16 bytes, 20 apart, need 16 + 2 * 20
// = 56 bytes: (56 - 16) / 20 = 2 is just enough.
CellGrid::CellGrid(std::span<std::uint8_t> memory, int rows, int columns, std::size_t rowBytes) {
    requireSides(rows, columns);
    // The last row needs only its cells, not a whole stride.
    if (memory.size() < rowBytesOf(columns) || rowBytes < rowBytesOf(columns) ||
        (memory.size() - rowBytesOf(columns)) / rowBytes < static_cast<std::size_t>(rows - 1)) {
        throw CommandError("Memory of " + std::to_string(memory.size()) + " bytes, rows " +
                           std::to_string(rowBytes) + " bytes apart, does not hold " +
                           std::to_string(columns) + "x" + std::to_string(rows) + " cells");
    }
    rows_ = rows;
    columns_ = columns;
    rowBytes_ = rowBytes;
    bytes_ = memory.data();
}

std::size_t CellGrid::offsetOf(int row, int column, int count) const {
    // The count test comes last, when column is known to be in range: of 8 columns, column 6
    // allows at most 8 - 6 + 1 = 3 cells.
    if (row < 1 || row > rows_ || column < 1 || count < 0 || column > columns_ ||
        count > columns_ - column + 1) {
        throw CommandError("Grid index out of range: row " + std::to_string(row) + ", columns " +
                           std::to_string(column) + " to " + std::to_string(column + count - 1));
    }
    return static_cast<std::size_t>(row - 1) * rowBytes_ +
           static_cast<std::size_t>(column - 1) * kCellBytes;
}

std::span<std::uint8_t> CellGrid::cells(int row, int column, int count) {
    return {bytes_ + offsetOf(row, column, count), static_cast<std::size_t>(count) * kCellBytes};
}

std::span<const std::uint8_t> CellGrid::cells(int row, int column, int count) const {
    return {bytes_ + offsetOf(row, column, count), static_cast<std::size_t>(count) * kCellBytes};
}

}  // namespace texmill
