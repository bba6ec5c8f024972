/*
 * Collects inotify events into one pending entry per path and hands entries out once they are
 * complete and quiet. The constructor sets up the watches; after that the work happens inside
 * next, which looks for due entries, sleeps in poll and lets readEvents update the entries.
 * Between calls events wait in the kernel's queue. folders_ maps a watch descriptor back to its
 * path, since an event carries only the descriptor and a bare name.
 */
#include "cli/build/FolderWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace texmill {

namespace fs = std::filesystem;

namespace {

// IN_CREATE and IN_MOVED_TO serve twice: they report files and also new subfolders to watch.
// IN_ONLYDIR makes adding a watch fail on anything but a folder.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                        IN_CREATE | IN_MODIFY | IN_DELETE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch(const std::vector<std::string>& folders, bool recursive, Filter filter)
    : recursive_(recursive), filter_(std::move(filter)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "inotify");
    }
    for (const std::string& folder : folders) {
        // Files already there at the start are not announced, only later changes to them.
        watchFolder(folder, false);
    }
}

FolderWatch::~FolderWatch() {
    ::close(fd_);
}

void FolderWatch::watchFolder(const std::string& folder, bool announceFiles) {
    if (filter_.skippedFolder && filter_.skippedFolder(folder)) {
        return;
    }
    // The watch starts before the listing. A file made in between is then seen by the listing, by
    // an event or by both, and both fall on the same entry in pending_; the other order could miss
    // it.
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
    if (wd < 0) {
        return;
    }
    folders_[wd] = folder;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().string();
        std::error_code kindError;
        // Links to folders are not descended into, so a link pointing at a parent cannot make this
        // recurse without end.
        if (it->is_directory(kindError) && !it->is_symlink(kindError)) {
            if (recursive_) {
                watchFolder(path, announceFiles);
            }
        } else if (announceFiles && filter_.wantedFile(path)) {
            // Made before its folder's watch started: it may be complete already.
            pending_[path] = {FileChange::Kind::Written, true, std::chrono::steady_clock::now(),
                              order_++};
        }
    }
}

void FolderWatch::readEvents() {
    // Aligned because the events are read in place through a cast pointer.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        // The descriptor does not block, so an empty queue ends the loop here with an error
        // result.
        if (got <= 0) {
            return;
        }
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events vary in length, as the name follows the fixed part. The step is taken before
            // the checks, so that each continue below moves on to the next event.
            at += sizeof(inotify_event) + event->len;
            const auto folder = folders_.find(event->wd);
            if (folder == folders_.end()) {
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_IGNORED)) {
                // A deleted folder sends both events; the second no longer finds its descriptor
                // and is skipped above.
                folders_.erase(folder);
                continue;
            }
            if (event->len == 0) {
                continue;
            }
            const std::string path = (fs::path(folder->second) / event->name).string();
            if (event->mask & IN_ISDIR) {
                if (recursive_ && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                    // Files may have been put into the new folder before its watch began, so here
                    // they are announced.
                    watchFolder(path, true);
                }
                continue;
            }
            if (!filter_.wantedFile(path)) {
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            // An existing entry keeps its first order, and a number is used up only for a new one.
            // Saving a, b and a again gives a 0 and b 1, so a is still returned first.
            const auto [slot, fresh] =
                pending_.try_emplace(path, Pending{FileChange::Kind::Written, false, now, order_});
            order_ += fresh ? 1 : 0;
            Pending& pending = slot->second;
            pending.last = now;
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                pending.kind = FileChange::Kind::Written;
                pending.complete = true;
            } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                pending.kind = FileChange::Kind::Removed;
                pending.complete = true;
            } else if (event->mask & (IN_CREATE | IN_MODIFY)) {
                // Being written: wait for its close.
                pending.kind = FileChange::Kind::Written;
                pending.complete = false;
            }
        }
    }
}

std::vector<FileChange> FolderWatch::next(std::chrono::milliseconds settle) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        // Due: complete and quiet for the settle time.
        std::vector<std::pair<std::size_t, FileChange>> due;
        auto wake = Clock::time_point::max();
        const auto now = Clock::now();
        for (auto it = pending_.begin(); it != pending_.end();) {
            const Pending& pending = it->second;
            if (pending.complete && now - pending.last >= settle) {
                due.push_back({pending.order, {pending.kind, it->first}});
                it = pending_.erase(it);
                continue;
            }
            // An incomplete entry sets no deadline, since only another event can finish it.
            if (pending.complete) {
                wake = std::min(wake, pending.last + settle);
            }
            ++it;
        }
        if (!due.empty()) {
            std::sort(due.begin(), due.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<FileChange> changes;
            for (auto& [order, change] : due) {
                changes.push_back(std::move(change));
            }
            return changes;
        }
        // A timeout of -1 sleeps until an event comes. With a settle time of 200 ms and a last
        // event 50 ms ago, it is 150. Rounding up avoids waking just short of the deadline and
        // spinning with a timeout of 0.
        int timeout = -1;
        if (wake != Clock::time_point::max()) {
            timeout = int(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
        }
        pollfd poller{fd_, POLLIN, 0};
        if (::poll(&poller, 1, timeout) < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        readEvents();
    }
}

}  // namespace texmill
