/*
 * Finds the rows of kOutputKinds by kind or by extension and builds from them the lists that
 * messages show. LowerExtension and ExtensionOf both keep the dot, so the extension cut from a
 * path can go straight to OutputKindOfExtension; the empty one of a path without a dot matches no
 * kind.
 */
#include "interchange/OutputKind.h"

#include <algorithm>
#include <vector>

#include "util/NameTable.h"

namespace texmill {

namespace {

std::string lowerCase(std::string text) {
    // Characters pass as unsigned char because tolower is undefined for negative values, which the
    // bytes of a non-ASCII path can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

const OutputKindRow& OutputKindInfo(OutputKind kind) {
    // The result is used without a test for end(), so every OutputKind must have a row in the
    // table; add the row together with the enumerator.
    return *std::find_if(kOutputKinds.begin(), kOutputKinds.end(),
                         [kind](const OutputKindRow& row) { return row.kind == kind; });
}

std::string ExtensionOf(OutputKind kind) {
    // Appended rather than "." + name: GCC 12 warns of an overlap that
    // cannot happen when a literal is put before a temporary string.
    std::string extension(1, '.');
    extension += OutputKindInfo(kind).name;
    return extension;
}

std::optional<OutputKind> OutputKindOfExtension(const std::string& extension) {
    const std::string lower = lowerCase(extension);
    for (const OutputKindRow& row : kOutputKinds) {
        if (lower == ExtensionOf(row.kind)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
    // 3, so there is no extension. A name that starts with its only dot counts as all extension:
    // "a/.png" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    return lowerCase(path.substr(dot));
}

std::string ListedKinds(bool (*keep)(const OutputKindRow&), KindSpelling spelling) {
    std::vector<std::string> words;
    for (const OutputKindRow& row : kOutputKinds) {
        if (keep(row)) {
            words.push_back(spelling == KindSpelling::Extension ? ExtensionOf(row.kind)
                                                                : std::string(row.name));
        }
    }
    return ListedWords(words);
}

std::string UnknownOutputTypeText() {
    return "unknown output type (use " + ListedKinds(AnyKind, KindSpelling::Extension) + ")";
}

}  // namespace texmill
