// A test-side LZSS packer producing the stream layout the PTX reader
// unpacks (4096-byte window, references of 3 to 18 bytes, flag bits from
// bit 0 with 1 for a literal). Greedy longest match over the bytes already
// output, found through hash chains; it never refers to the space-filled
// window before the first byte. Used for fixtures and benchmarks only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace texmill::test {

std::vector<std::uint8_t> PackLzss(std::span<const std::uint8_t> data);

}  // namespace texmill::test
