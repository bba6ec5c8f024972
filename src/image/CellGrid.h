// The image grid: cells of R, G, B, A bytes, rows and columns numbered from
// 1, row 1 at the top. The window's grid is 2049 x 2049 cells of its own,
// allocated once for the run; a grid sized to one image, or a view over
// memory the caller owns (a library caller's RGBA rows), has the image's
// sides, so decoding writes straight where the pixels are wanted. Access
// goes through checked spans so that an index outside the grid ends the
// command instead of writing outside the storage; callers fetch one span
// per block row or pixel row and work inside it, which keeps the check off
// the per-texel path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/ZeroedBytes.h"

namespace texmill {

class CellGrid {
public:
    static constexpr int kSide = 2049;
    static constexpr int kCellBytes = 4;
    enum Channel { kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3 };

    // kSide x kSide cells of its own.
    CellGrid();
    // rows x columns cells of its own (each 1 to kSide).
    CellGrid(int rows, int columns);
    // rows x columns cells over `memory`, rows `rowBytes` apart; the memory
    // must outlive the grid. Throws CommandError when it does not hold them.
    CellGrid(std::span<std::uint8_t> memory, int rows, int columns, std::size_t rowBytes);
    CellGrid(const CellGrid&) = delete;
    CellGrid& operator=(const CellGrid&) = delete;

    // The bytes of `count` cells starting at (row, column); throws
    // CommandError when any of them lies outside the grid.
    int rows() const { return rows_; }
    int columns() const { return columns_; }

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

    ZeroedBytes owned_;
    std::uint8_t* bytes_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
    std::size_t rowBytes_ = 0;
};

}  // namespace texmill
