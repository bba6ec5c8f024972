/*
 * Compares stamps taken with stat. A watcher notice starts the poll timer; each poll checks the
 * new stamp against last_ to see whether writing goes on and, once it is quiet, against shown_ to
 * decide whether to emit. Until follow has set a path, notices are ignored.
 */
#include "ui/FileFollower.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "workspace/FileNames.h"

namespace texmill {

FileFollower::FileFollower(QObject* parent) : QObject(parent) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &FileFollower::poll);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileFollower::somethingHappened);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &FileFollower::somethingHappened);
}

void FileFollower::follow(const QString& path) {
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    if (!watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.directories());
    }
    poll_.stop();
    path_ = path;
    shown_ = stampNow();
    last_ = shown_;
    vanishedTold_ = false;
    watchAgain();
}

// A missing file, or something that is not a regular file, gives the default stamp, so all such
// states compare equal.
FileFollower::Stamp FileFollower::stampNow() const {
    struct stat info {};
    Stamp stamp;
    if (::stat(encodePath(path_).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return stamp;
    }
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.inode = info.st_ino;
    return stamp;
}

// A file replaced by a rename is no longer watched; the new one is.
void FileFollower::watchAgain() {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!watcher_.directories().contains(folder)) {
        watcher_.addPath(folder);
    }
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) {
        watcher_.addPath(path_);
    }
}

void FileFollower::somethingHappened() {
    if (path_.isEmpty()) {
        return;
    }
    watchAgain();
    last_ = stampNow();
    quietFor_.restart();
    // A running timer is left alone, because starting it again would put off its next tick with
    // every notice.
    if (!poll_.isActive()) {
        poll_.start();
    }
}

void FileFollower::poll() {
    const Stamp now = stampNow();
    if (!(now == last_)) {
        // Still being written: wait for it to be quiet.
        last_ = now;
        quietFor_.restart();
        watchAgain();
        return;
    }
    if (quietFor_.elapsed() < kSettleMs) {
        return;
    }
    poll_.stop();
    if (!now.exists) {
        if (!vanishedTold_) {
            vanishedTold_ = true;
            emit vanished(path_);
        }
        // Recording the absence makes a file that comes back differ from shown_, even with its old
        // size and time, so it is reported as changed.
        shown_ = now;
        return;
    }
    if (!(now == shown_)) {
        shown_ = now;
        vanishedTold_ = false;
        emit changed(path_);
    }
}

}  // namespace texmill
