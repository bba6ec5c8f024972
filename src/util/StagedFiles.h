// Files that appear together or not at all, such as every level of a
// texture written as its own picture: each is written under a hidden name
// beside its final one, and commit() moves them all into place. A set given
// up before the commit (a later file failed) removes what it wrote, so the
// folder holds no part of the set and the files it would have replaced stay
// as they were; an interrupted run removes them too.
#pragma once

#include <string>
#include <vector>

#include "util/InterruptCleanup.h"

namespace texmill {

class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // The hidden name to write `target` under: ".texmill-NAME-XXXXXX" in
    // its folder, created empty; throws FileError when the folder takes no
    // new file.
    std::string stage(const std::string& target);

    // Renames every staged file to its target, in the order staged; throws
    // FileError naming the target that could not be replaced.
    void commit();

private:
    struct Staged {
        std::string target;
        std::string hidden;
        InterruptCleanup cleanup;
    };
    std::vector<Staged> staged_;
};

}  // namespace texmill
