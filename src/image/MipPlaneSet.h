// The work area in which a mip chain is built: one 2049 x 2049 byte plane per
// channel R, G, B, A, indexed [row][column] from 1, with checked row spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/ZeroedBytes.h"

namespace texmill {

class MipPlaneSet {
public:
    static constexpr int kSide = 2049;
    static constexpr int kPlanes = 4;

    MipPlaneSet();
    MipPlaneSet(const MipPlaneSet&) = delete;
    MipPlaneSet& operator=(const MipPlaneSet&) = delete;

    // `count` bytes of plane `channel` from (row, column); throws CommandError
    // when any of them lies outside the plane.
    std::span<std::uint8_t> row(int channel, int row, int column, int count);

private:
    ZeroedBytes bytes_;
};

}  // namespace texmill
