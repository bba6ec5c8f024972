/*
 * Finds the rows of kPictureKinds by kind, file extension or Qt format name, and lists them for
 * messages. The two searches by text lower what they are given and compare it with the table as it
 * stands, so the table's entries must be in lower case. An empty entry means that a row has
 * nothing there, and is passed over.
 */
#include "interchange/PictureKind.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "util/NameTable.h"

namespace texmill {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}  // namespace

const PictureKindRow& PictureKindInfo(PictureKind kind) {
    for (const PictureKindRow& row : kPictureKinds) {
        if (row.kind == kind) {
            return row;
        }
    }
    // A kind without a row gets the first one, so the reference returned is valid in any case.
    return kPictureKinds.front();
}

std::optional<PictureKind> PictureKindOfExtension(std::string_view extension) {
    const std::string wanted = lower(extension);
    for (const PictureKindRow& row : kPictureKinds) {
        for (const std::string_view known : row.extensions) {
            // Without the test for empty, an extension of "" would match an unused slot.
            // Extensions stand in the table without their dot, so `extension` must come without it
            // too: "png", not ".png".
            if (!known.empty() && known == wanted) {
                return row.kind;
            }
        }
    }
    return std::nullopt;
}

std::optional<PictureKind> PictureKindOfQtFormat(std::string_view qtFormat) {
    const std::string wanted = lower(qtFormat);
    for (const PictureKindRow& row : kPictureKinds) {
        // The same test keeps an empty format name from matching a kind that has no Qt format.
        if (!row.qtFormat.empty() && row.qtFormat == wanted) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::string ListedPictureKinds(std::string_view last) {
    std::vector<std::string> labels;
    for (const PictureKindRow& row : kPictureKinds) {
        labels.emplace_back(row.label);
    }
    return ListedWords(labels, ", ", last);
}

std::string ListedThumbnailExtensions() {
    std::vector<std::string> extensions;
    for (const PictureKindRow& row : kPictureKinds) {
        for (const std::string_view extension : row.extensions) {
            if (row.thumbnailOutput && !extension.empty()) {
                // Makes a string of one dot, to which the extension is then appended.
                extensions.emplace_back(1, '.');
                extensions.back() += extension;
            }
        }
    }
    return ListedWords(extensions);
}

}  // namespace texmill
