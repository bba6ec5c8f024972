// Writing a file so that the user's file is never left half-written: the
// bytes go to a new hidden file in the target's folder, which replaces the
// target by a rename only after every write, the flush to disk and the
// close have succeeded. Until then the target is untouched; a sink that is
// destroyed without a successful commit removes its temporary file, and so
// does an interrupted run (util/InterruptCleanup.h). A full disk, a
// read-only folder or a failed rename ends in CommandError naming the
// target and the cause.
//
// A target that exists must be a regular file (a device or folder named as
// the output is refused rather than replaced). A new file is created with
// the usual 0666 and the kernel applies the umask, so that no thread ever
// changes the process's umask; a replaced file's permissions are copied.
// A symbolic link as the target is followed by default, so the file it
// points to is replaced and the link stays: a user who linked a file
// elsewhere saves through the link. Work on many files at once (where a link
// may have been planted at an output's name) asks for the link itself to be
// replaced instead, so nothing outside the output's folder is ever written.
//
// A file the user may write in a folder that refuses new files is still
// saved, as editors do: the bytes are kept in memory and written into the
// file itself at the commit, after room for them was reserved, so a full
// disk is found before the file is touched.
#pragma once

#include <string>
#include <vector>

#include "util/ByteSink.h"
#include "util/InterruptCleanup.h"

namespace texmill {

enum class LinkAtTarget { Follow, Replace };

// Sets what sinks made on this thread do with a link at their target while
// it lives, for writers that make their sinks deep below the caller.
class LinkAtTargetScope {
public:
    explicit LinkAtTargetScope(LinkAtTarget links);
    ~LinkAtTargetScope();
    LinkAtTargetScope(const LinkAtTargetScope&) = delete;
    LinkAtTargetScope& operator=(const LinkAtTargetScope&) = delete;

    // Follow unless a scope on this thread says otherwise.
    static LinkAtTarget current();

private:
    LinkAtTarget previous_;
};

class AtomicFileSink final : public ByteSink {
public:
    // Creates the temporary file; throws CommandError when the target may
    // not be replaced or the folder takes no new file.
    explicit AtomicFileSink(const std::string& target,
                            LinkAtTarget links = LinkAtTargetScope::current());
    ~AtomicFileSink() override;

    // Flushes, syncs, closes and renames over the target.
    void commit();

    const std::string& target() const { return target_; }

private:
    void deliver(std::span<const std::uint8_t> bytes) override;
    void commitInPlace();
    [[noreturn]] void fail(const std::string& what, int error);
    void discard() noexcept;

    std::string target_;
    std::string temporary_;
    InterruptCleanup cleanup_;
    int fd_ = -1;
    // Writing into the target itself: fd_ is the target, opened for writing,
    // and the bytes wait here until the commit.
    bool inPlace_ = false;
    std::vector<std::uint8_t> pending_;
    bool committed_ = false;
};

}  // namespace texmill
