// Reading a known number of bytes from a ByteSource into a work buffer. The
// readers check sizes against the file's length first, so a short read here
// means the file changed under us or the source misreported its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/ByteSource.h"

namespace texmill {

// Fills `out` from the current position; returns how many bytes arrived,
// fewer than out.size() only at the end of the data.
std::size_t ReadAvailable(ByteSource& source, std::span<std::uint8_t> out);

}  // namespace texmill
