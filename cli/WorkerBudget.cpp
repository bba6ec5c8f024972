/*
 * Turns what Linux reports about memory into byte counts, and those into a number of workers and a
 * shared allowance for pictures. Apart from the reading of system files and picture headers, the
 * functions are plain arithmetic on values, in which an empty optional means no known limit and 0
 * means nothing left. MemoryGate alone holds state shared between threads: the bytes in use,
 * guarded by its mutex.
 */
#include "cli/WorkerBudget.h"

#include <sys/resource.h>

#include <QImageReader>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "image/ByteBuffer.h"
#include "image/CellGrid.h"
#include "image/MipPlaneSet.h"
#include "interchange/MessageCapture.h"
#include "interchange/PictureRead.h"
#include "interchange/StandardErrorCapture.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// A thread's stack and the malloc arena glibc reserves for it.
constexpr std::uint64_t kThreadReserve = 8 * kMiB + 64 * kMiB;

// The number after `key` in a "key: value kB" file such as /proc/meminfo.
std::optional<std::uint64_t> kilobytesOf(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The key includes its colon and must start the line. "MemAvailable:   2048 kB" leaves "
        // 2048 kB", whose spaces the extraction skips, and gives 2097152 bytes.
        if (line.starts_with(key)) {
            std::istringstream fields(line.substr(key.size()));
            std::uint64_t kilobytes = 0;
            if (fields >> kilobytes) {
                return kilobytes * 1024;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> numberIn(const std::string& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    if (in >> value) {
        return value;
    }
    return std::nullopt;  // absent, or "max"
}

// Room under the cgroup v2 memory limit of this process, if there is one.
std::optional<std::uint64_t> controlGroupRoom() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        if (!line.starts_with("0::")) {
            continue;
        }
        // The version 2 line reads like "0::/user.slice"; dropping three characters leaves the
        // path, here giving "/sys/fs/cgroup/user.slice".
        const std::string folder = "/sys/fs/cgroup" + line.substr(3);
        const std::optional<std::uint64_t> limit = numberIn(folder + "/memory.max");
        const std::optional<std::uint64_t> used = numberIn(folder + "/memory.current");
        if (limit && used) {
            // Use can exceed the limit, and the unsigned difference would then wrap to a huge
            // room.
            return *limit > *used ? *limit - *used : 0;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> least(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    if (a && b) {
        return std::min(*a, *b);
    }
    return a ? a : b;
}

}  // namespace

MemoryRoom CurrentMemoryRoom() {
    MemoryRoom room;
    room.physical = least(kilobytesOf("/proc/meminfo", "MemAvailable:"), controlGroupRoom());
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = kilobytesOf("/proc/self/status", "VmSize:").value_or(0);
        room.addressSpace = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    }
    return room;
}

std::uint64_t WorkerMemoryBytes() {
    const std::uint64_t grid =
        std::uint64_t(CellGrid::kSide) * CellGrid::kSide * CellGrid::kCellBytes;
    const std::uint64_t planes =
        std::uint64_t(MipPlaneSet::kSide) * MipPlaneSet::kSide * MipPlaneSet::kPlanes;
    return grid + planes + 2 * std::uint64_t(ByteBuffer::kWorkspaceSize);
}

std::uint64_t WorkerAddressBytes() {
    return WorkerMemoryBytes() + kThreadReserve;
}

int WorkersThatFit(int wanted, const MemoryRoom& room) {
    // With 8 wanted, 200 MiB free and 64 MiB a worker, 200 / 64 gives 3. The count only shrinks
    // from `wanted`, so it fits an int again at the end, where a 0 is raised to 1.
    std::uint64_t fit = std::uint64_t(std::max(wanted, 1));
    if (room.physical) {
        fit = std::min(fit, *room.physical / WorkerMemoryBytes());
    }
    if (room.addressSpace) {
        fit = std::min(fit, *room.addressSpace / WorkerAddressBytes());
    }
    return static_cast<int>(std::max<std::uint64_t>(fit, 1));
}

std::uint64_t InputMemoryBytes(const std::string& path) {
    const QString name = decodePath(path);
    if (!IsPictureName(name)) {
        return 0;
    }
    // Asked before the workers start: what the reader says of a damaged
    // header (libpng prints its errors itself) is the conversion's to say.
    const QSize sides = [&] {
        const MessageCapture dropped;
        const StandardErrorCapture quiet;
        return QImageReader(name).size();
    }();
    if (!sides.isValid()) {
        return 0;
    }
    // Widened before multiplying, so large sides do not overflow an int. For 8192 x 8192 this is
    // 256 MiB, and the sum below comes to 256 + 64 + 32 + 72 = 424 MiB.
    const std::uint64_t rgba = 4ull * std::uint64_t(sides.width()) * std::uint64_t(sides.height());
    // The resize's pass between its two filters and the small picture it
    // makes; and the thread beside the decoder (the PNG check) or the
    // resize's, with its stack and allocation arena.
    return rgba + rgba / 4 + 32 * kMiB + kThreadReserve;
}

MemoryRoom LessBy(const MemoryRoom& room, std::uint64_t bytes) {
    const auto less = [&](std::optional<std::uint64_t> known) -> std::optional<std::uint64_t> {
        if (!known) {
            return std::nullopt;
        }
        return *known > bytes ? *known - bytes : 0;
    };
    return {less(room.physical), less(room.addressSpace)};
}

std::optional<std::uint64_t> PictureRoom(const MemoryRoom& room, int workers) {
    std::optional<std::uint64_t> left;
    const auto take = [&](std::optional<std::uint64_t> known, std::uint64_t each) {
        if (known) {
            const std::uint64_t stores = each * std::uint64_t(std::max(workers, 1));
            const std::uint64_t after = *known > stores ? *known - stores : 0;
            // Keeps the tighter of the two limits; one that is unknown takes no part.
            left = left ? std::min(*left, after) : after;
        }
    };
    take(room.physical, WorkerMemoryBytes());
    take(room.addressSpace, WorkerAddressBytes());
    return left;
}

void MemoryGate::enter(std::uint64_t bytes) {
    std::unique_lock lock(mutex_);
    // With nothing held, any size may enter, so a picture larger than the room runs alone. While
    // it does, the sum stays above the room and even a request for 0 bytes waits.
    changed_.wait(lock, [&] { return !room_ || held_ == 0 || held_ + bytes <= *room_; });
    held_ += bytes;
}

void MemoryGate::leave(std::uint64_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    // Waiters need different amounts, so all are woken: a single one might still not fit while
    // another would.
    changed_.notify_all();
}

}  // namespace texmill
