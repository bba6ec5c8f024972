// Bounds-checked little-endian field reads from a byte span. Every header
// field of the formats we read goes through these, by named offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "util/BellorUtils.h"
#include "util/CommandError.h"

namespace texmill {

inline void requireBytes(std::span<const std::uint8_t> bytes, std::size_t offset,
                         std::size_t count) {
    // The second test subtracts instead of adding offset and count, because that sum could wrap
    // round to a small number and pass; the first test keeps the subtraction from going below
    // zero. In a 10-byte record, offset 8 with count 4 throws since 4 > 2.
    if (offset > bytes.size() || count > bytes.size() - offset) {
        throw CommandError("Field at offset " + std::to_string(offset) + " (" +
                           std::to_string(count) + " bytes) lies outside a " +
                           std::to_string(bytes.size()) + "-byte record");
    }
}

inline std::uint8_t readU8(std::span<const std::uint8_t> bytes, std::size_t offset) {
    requireBytes(bytes, offset, 1);
    return bytes[offset];
}

inline int readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    requireBytes(bytes, offset, 2);
    return BytesToWord(bytes[offset], bytes[offset + 1]);
}

inline std::int32_t readI32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    requireBytes(bytes, offset, 4);
    return BytesToInt(bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]);
}

// The bounds check and byte order come from readI32; the cast keeps the bits, so -1 comes back as
// 4294967295.
inline std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(readI32(bytes, offset));
}

inline void writeU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    // Checked for all four bytes before the first is stored, so a field that does not fit leaves
    // the record unchanged.
    requireBytes(bytes, offset, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        // Lowest byte first, whatever the machine's own order: 0x11223344 is stored as 44 33 22
        // 11.
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace texmill
