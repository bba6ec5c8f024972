// Files that changed below some folders, from the kernel's inotify events
// (Linux only, no polling). A file counts as changed once it is complete:
// when its writer closed it (IN_CLOSE_WRITE) or it was renamed into place
// (IN_MOVED_TO, how editors save), and then nothing more happened to it for
// the settle time, so a slow copy that closes and reopens, or a burst of
// saves, comes out as one change. Every folder below a watched one is
// watched too, also those made later; the files a new folder already holds
// when its watch starts count as written. Deleted and moved-away files come
// out as removed.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace texmill {

struct FileChange {
    enum class Kind { Written, Removed };
    Kind kind = Kind::Written;
    std::string path;
};

class FolderWatch {
public:
    // Which files count (by path), and which folders are not watched.
    struct Filter {
        std::function<bool(const std::string&)> wantedFile;
        std::function<bool(const std::string&)> skippedFolder;
    };

    // Throws std::system_error when inotify cannot start.
    FolderWatch(const std::vector<std::string>& folders, bool recursive, Filter filter);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Waits for changes and returns them once they settled, each path once
    // (its last kind), in the order they first came.
    std::vector<FileChange> next(std::chrono::milliseconds settle);

private:
    void watchFolder(const std::string& folder, bool announceFiles);
    void readEvents();

    struct Pending {
        FileChange::Kind kind;
        bool complete;
        std::chrono::steady_clock::time_point last;
        std::size_t order;
    };

    int fd_ = -1;
    bool recursive_;
    Filter filter_;
    std::map<int, std::string> folders_;
    std::map<std::string, Pending> pending_;
    std::size_t order_ = 0;
};

}  // namespace texmill
