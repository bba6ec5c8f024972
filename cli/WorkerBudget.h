// How many batch workers the machine can hold, and how many of the large
// pictures it can hold at once. Each worker keeps an image store of its own
// (the grid, two work buffers and the mip planes, about 64 MiB, all of it
// touched), so a large -j on a small machine or under a memory limit would
// swap or die half-way; the batch runs no more workers than fit and says
// so. What fits is the least of the memory the system calls available, the
// room left under the process's control group limit and the room left
// under its address-space limit (ulimit -v), where a thread also reserves
// its stack and its allocation arena. A picture input is read into memory
// of its own beside the store, up to 256 MiB for 8192 x 8192 pixels, so
// each input is weighed by its sides too: what is left after the stores is
// shared by a gate that lets an input start only when its picture fits
// beside those being worked on (one input always runs, so a picture too
// large for the machine fails with an out-of-memory message rather than
// waiting for ever).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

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

// What working on the file at `path` needs beside a worker's store: for a
// picture, its RGBA pixels and the resize's room, from the sides its
// header gives; nothing for a texture, which is read into the store.
std::uint64_t InputMemoryBytes(const std::string& path);

// `room` with `bytes` of it taken.
MemoryRoom LessBy(const MemoryRoom& room, std::uint64_t bytes);

// The room left in `room` once `workers` workers hold their stores, for
// the pictures; nullopt when nothing limits it.
std::optional<std::uint64_t> PictureRoom(const MemoryRoom& room, int workers);

// Shares the pictures' room among the workers.
class MemoryGate {
public:
    explicit MemoryGate(std::optional<std::uint64_t> room) : room_(room) {}

    // Holds `bytes` of the room while it lives: waits until they fit beside
    // what is held, or nothing is held.
    class Pass {
    public:
        Pass(MemoryGate& gate, std::uint64_t bytes) : gate_(gate), bytes_(bytes) {
            gate_.enter(bytes_);
        }
        ~Pass() { gate_.leave(bytes_); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        MemoryGate& gate_;
        std::uint64_t bytes_;
    };

private:
    void enter(std::uint64_t bytes);
    void leave(std::uint64_t bytes);

    std::optional<std::uint64_t> room_;
    std::uint64_t held_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace texmill
