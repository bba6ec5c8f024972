// The image grid: 2049 x 2049 cells of R, G, B, A bytes, rows and columns
// numbered from 1, row 1 at the top. Access goes through checked spans so
// that an index outside 1..2049 ends the command instead of writing outside
// the storage; callers fetch one span per block row or pixel row and work
// inside it, which keeps the check off the per-texel path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace texmill {

class CellGrid {
public:
    static constexpr int kSide = 2049;
    static constexpr int kCellBytes = 4;
    enum Channel { kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3 };

    CellGrid();
    CellGrid(const CellGrid&) = delete;
    CellGrid& operator=(const CellGrid&) = delete;

    // The bytes of `count` cells starting at (row, column); throws
    // CommandError when any of them lies outside the grid.
    std::span<std::uint8_t> cells(int row, int column, int count);
    std::span<const std::uint8_t> cells(int row, int column, int count) const;

    std::span<std::uint8_t, kCellBytes> cell(int row, int column) {
        return cells(row, column, 1).first<kCellBytes>();
    }
    std::span<const std::uint8_t, kCellBytes> cell(int row, int column) const {
        return cells(row, column, 1).first<kCellBytes>();
    }

private:
    std::size_t offsetOf(int row, int column, int count) const;

    std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace texmill
