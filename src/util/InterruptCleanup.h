// What a run leaves behind when it is interrupted: Ctrl-C, SIGTERM or SIGHUP
// would otherwise end the process with its hidden temporary files in the
// user's folders and a compressor still running. While a piece of work has
// such a leftover it holds a registration; the handler, once installed,
// stops every registered process group (SIGKILL to the whole group), removes
// every registered file and empties and removes every registered folder,
// then lets the signal end the process as it would have. The handler works
// on fixed storage with system calls only, so it is safe to run at any
// moment, on any thread. An ignored SIGINT or SIGHUP (a run under nohup or
// in the background) stays ignored.
#pragma once

#include <sys/types.h>

#include <string>

namespace texmill {

class InterruptCleanup {
public:
    // A registration that holds nothing.
    InterruptCleanup() = default;
    static InterruptCleanup file(const std::string& path);
    // The folder's own entries are removed, then the folder; it holds no
    // sub-folders of ours.
    static InterruptCleanup folder(const std::string& path);
    static InterruptCleanup processGroup(pid_t group);

    InterruptCleanup(InterruptCleanup&& other) noexcept;
    InterruptCleanup& operator=(InterruptCleanup&& other) noexcept;
    ~InterruptCleanup() { release(); }

    // The leftover is gone or kept on purpose; an interrupt leaves it alone.
    void release() noexcept;

private:
    explicit InterruptCleanup(int slot) : slot_(slot) {}
    int slot_ = -1;
};

// Installs the handler for SIGINT, SIGTERM and SIGHUP. Call once at start.
void InstallInterruptCleanup();

}  // namespace texmill
