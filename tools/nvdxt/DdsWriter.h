// The DDS file of a DXT1 or DXT5 chain: the 128-byte preamble, written by
// the one DDS header writer the block copy uses too, and the blocks of every
// level, largest first.
#pragma once

#include <span>
#include <vector>

#include "nvdxt/BlockEncoder.h"
#include "util/ByteSink.h"

namespace texmill::dxt {

void WriteDxtDds(BlockFormat format, int width, int height,
                 std::span<const std::vector<std::uint8_t>> levels, ByteSink& sink);

}  // namespace texmill::dxt
