// The folders between a folder the user named and a file written below it,
// made and entered one at a time without following a symbolic link at any
// of them (openat with O_NOFOLLOW, mkdirat), so that a link planted inside
// an output tree cannot send files outside it. The base itself is taken as
// named: a link the user gave as the base is the user's choice.
#pragma once

#include <optional>
#include <string>

namespace texmill {

// Why the folders below a base cannot hold a file.
struct FolderProblem {
    enum class Kind {
        // A component is a symbolic link.
        Link,
        // A component exists and is no folder.
        NotFolder,
        // The system refused: errno in `error`.
        System,
    };
    Kind kind = Kind::System;
    // The base joined with the components up to the one at fault.
    std::string folder;
    int error = 0;

    // "folder F is a symbolic link, which is not written through", ...
    std::string text() const;
};

enum class MissingFolders { Make, Refuse };

// Walks `relative` (folder names separated by '/', no "." or "..") below
// `base`, making what is missing when asked. Returns nullopt when every
// component is a real folder.
std::optional<FolderProblem> CheckFoldersBelow(const std::string& base, const std::string& relative,
                                               MissingFolders missing);

}  // namespace texmill
