#include "util/InterruptCleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace texmill {

namespace {

enum class Kind : int { File, Folder, ProcessGroup };

// Free -> Filling (its owner writes it) -> Ready (the handler may act on it)
// -> Free. The handler reads only Ready slots.
enum State : int { kFree, kFilling, kReady };

struct Slot {
    std::atomic<int> state{kFree};
    Kind kind = Kind::File;
    pid_t group = 0;
    char path[PATH_MAX] = {};
};

// Enough for every save of a batch on a machine with many cores; one beyond
// it is simply not cleaned up after an interrupt.
constexpr int kSlots = 256;
Slot slots[kSlots];

int claim(Kind kind, const std::string& path, pid_t group) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
            slots[i].kind = kind;
            slots[i].group = group;
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(kReady);
            return i;
        }
    }
    return -1;
}

// Removes the entries of the folder at `path` with raw system calls (no
// allocation), then the folder.
void sweepFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            for (long at = 0; at < got;) {
                // struct linux_dirent64: inode (8), offset (8), record length
                // (2), type (1), then the name.
                unsigned short length = 0;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const char* name = buffer + at + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                    ::unlinkat(fd, name, 0);
                }
                at += length;
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

// The deferrals alive (above kSignalBits) and the signal that arrived
// while any lived (below).
constexpr unsigned kSignalBits = 0xFF;
constexpr unsigned kOneDeferral = kSignalBits + 1;
std::atomic<unsigned> deferrals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the handler needs a lock-free word");

// Stops, removes, and ends the process by `signal`.
void actOn(int signal) {
    // Stop the processes first, so that nothing writes into the folders
    // while they are emptied.
    for (Slot& slot : slots) {
        if (slot.state.load() == kReady && slot.kind == Kind::ProcessGroup) {
            ::kill(-slot.group, SIGKILL);
            ::kill(slot.group, SIGKILL);
        }
    }
    for (Slot& slot : slots) {
        if (slot.state.load() != kReady) {
            continue;
        }
        if (slot.kind == Kind::File) {
            ::unlink(slot.path);
        } else if (slot.kind == Kind::Folder) {
            sweepFolder(slot.path);
        }
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onInterrupt(int signal) {
    unsigned seen = deferrals.load();
    while (seen >= kOneDeferral) {
        const unsigned recorded = (seen & ~kSignalBits) | static_cast<unsigned>(signal);
        if (deferrals.compare_exchange_weak(seen, recorded)) {
            return;  // the last deferral to end acts on it
        }
    }
    actOn(signal);
}

}  // namespace

InterruptCleanup InterruptCleanup::file(const std::string& path) {
    return InterruptCleanup(claim(Kind::File, path, 0));
}

InterruptCleanup InterruptCleanup::folder(const std::string& path) {
    return InterruptCleanup(claim(Kind::Folder, path, 0));
}

InterruptCleanup InterruptCleanup::processGroup(pid_t group) {
    return InterruptCleanup(claim(Kind::ProcessGroup, std::string(), group));
}

InterruptCleanup::InterruptCleanup(InterruptCleanup&& other) noexcept : slot_(other.slot_) {
    other.slot_ = -1;
}

InterruptCleanup& InterruptCleanup::operator=(InterruptCleanup&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void InterruptCleanup::release() noexcept {
    if (slot_ >= 0) {
        slots[slot_].state.store(kFree);
        slot_ = -1;
    }
}

InterruptDeferral::InterruptDeferral() {
    deferrals.fetch_add(kOneDeferral);
}

InterruptDeferral::~InterruptDeferral() {
    const unsigned before = deferrals.fetch_sub(kOneDeferral);
    const unsigned signal = before & kSignalBits;
    if (before / kOneDeferral == 1 && signal != 0) {
        actOn(static_cast<int>(signal));
    }
}

void InstallInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // A deferred interrupt returns from the handler: calls it broke off
    // start again.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN &&
            signal != SIGTERM) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace texmill
