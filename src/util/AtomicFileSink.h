// Writing a file so that the user's file is never left half-written: the
// bytes go to a new hidden file in the target's folder, which replaces the
// target by a rename only after every write, the flush to disk and the
// close have succeeded. Until then the target is untouched; a sink that is
// destroyed without a successful commit removes its temporary file. A full
// disk, a read-only folder or a failed rename ends in CommandError naming
// the target and the cause.
//
// A target that exists must be a regular file (a device or folder named as
// the output is refused rather than replaced); the new file keeps the
// permissions of the file it replaces, and a new one gets the usual
// permissions under the process's umask. A symbolic link as the target is
// followed, so the file it points to is replaced and the link stays.
#pragma once

#include <string>

#include "util/ByteSink.h"

namespace texmill {

class AtomicFileSink final : public ByteSink {
public:
    // Creates the temporary file; throws CommandError when the target may
    // not be replaced or the folder takes no new file.
    explicit AtomicFileSink(const std::string& target);
    ~AtomicFileSink() override;

    // Flushes, syncs, closes and renames over the target.
    void commit();

    const std::string& target() const { return target_; }

private:
    void deliver(std::span<const std::uint8_t> bytes) override;
    [[noreturn]] void fail(const std::string& what, int error);
    void discard() noexcept;

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace texmill
