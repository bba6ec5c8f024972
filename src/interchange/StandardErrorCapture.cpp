/*
 * Swaps descriptor 2 for an in-memory file from constructor to destructor, then replays its lines
 * through qWarning. The lock is held throughout, so captures on different threads take turns and
 * one thread must not nest them.
 */
#include "interchange/StandardErrorCapture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdio>
#include <sstream>
#include <string>

namespace texmill {

std::mutex& StandardErrorLock() {
    static std::mutex lock;
    return lock;
}

StandardErrorCapture::StandardErrorCapture() : lock_(StandardErrorLock()) {
    std::fflush(stderr);
    file_ = ::memfd_create("texmill-stderr", MFD_CLOEXEC);
    saved_ = file_ < 0 ? -1 : ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(file_, STDERR_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    // Without a private file the words reach standard error as before.
}

StandardErrorCapture::~StandardErrorCapture() {
    std::string written;
    if (saved_ >= 0) {
        // Flushed before descriptor 2 is restored, so words still buffered land in the file.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(file_, buffer, sizeof buffer, at);
            if (got <= 0) {
                break;
            }
            written.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
    }
    if (file_ >= 0) {
        ::close(file_);
    }
    // Replayed only after the restore, since a message handler may itself write to standard error.
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            qWarning("%s", line.c_str());
        }
    }
}

}  // namespace texmill
