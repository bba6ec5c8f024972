// How many batch workers the machine can hold. Each worker keeps an image
// store of its own (the grid, two work buffers and the mip planes, about
// 64 MiB, all of it touched), so a large -j on a small machine or under a
// memory limit would swap or die half-way; the batch runs no more workers
// than fit and says so. What fits is the least of the memory the system
// calls available, the room left under the process's control group limit
// and the room left under its address-space limit (ulimit -v), where a
// thread also reserves its stack and its allocation arena.
#pragma once

#include <cstdint>
#include <optional>

namespace texmill {

struct MemoryRoom {
    // Bytes of memory free for new stores, if known.
    std::optional<std::uint64_t> physical;
    // Bytes of address space left, if limited.
    std::optional<std::uint64_t> addressSpace;
};

// What the system says now.
MemoryRoom CurrentMemoryRoom();

// The physical and the address-space cost of one more worker.
std::uint64_t WorkerMemoryBytes();
std::uint64_t WorkerAddressBytes();

// How many of `wanted` workers fit in `room`; at least one.
int WorkersThatFit(int wanted, const MemoryRoom& room);

}  // namespace texmill
