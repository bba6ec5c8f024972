// Small stateless helpers shared by the readers and the start-up code: the
// stopwatch text that times an open, the first argument of a Windows-style
// command line, and little-endian number assembly from single bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texmill {

using TickSource = std::uint32_t (*)();

// Milliseconds of a monotonic clock, truncated to 32 bits like a tick counter.
std::uint32_t TickCount();

// " 125ms" for 125 ms since `start`; restarts the stopwatch by storing a new
// reading in `start`. A counter wrap between the readings prints as negative.
std::string ElapsedTime(std::uint32_t& start, TickSource tick = TickCount);

// The first argument after the program path of a whole command line, without
// its quotes; empty when there is none.
std::string GetFirstParam(std::string_view commandLine);

constexpr int BytesToWord(std::uint8_t lo, std::uint8_t hi) {
    return lo + 256 * hi;
}

// The two's-complement value of four little-endian bytes.
constexpr std::int32_t BytesToInt(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                                  std::uint8_t b3) {
    if (b3 <= 127) {
        return b0 + 256 * b1 + 65536 * b2 + 16777216 * b3;
    }
    return -((255 - b0) + 256 * (255 - b1) + 65536 * (255 - b2) + 16777216 * (255 - b3)) - 1;
}

}  // namespace texmill
