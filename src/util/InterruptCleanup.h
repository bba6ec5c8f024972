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

// Holds an interrupt back while a process is being started: between the
// fork and the registration of the child's group the handler cannot know
// the child, so an interrupt in that moment would end the run and leave the
// child running. While a deferral lives the handler only records the
// signal; the last deferral to end acts on it (stops every registered
// group, removes every registered leftover, ends the process by the
// signal). A child forked inside a deferral inherits it too, so until its
// exec an interrupt meant for the whole terminal group leaves it alone and
// is acted on by the parent. Count and signal share one atomic word, so
// neither a handler on another thread nor one between the two steps of the
// end can lose the signal.
class InterruptDeferral {
public:
    InterruptDeferral();
    ~InterruptDeferral();
    InterruptDeferral(const InterruptDeferral&) = delete;
    InterruptDeferral& operator=(const InterruptDeferral&) = delete;
};

// Installs the handler for SIGINT, SIGTERM and SIGHUP. Call once at start.
void InstallInterruptCleanup();

}  // namespace texmill
