// The kinds of file a conversion writes, each named by its extension: one
// row per kind says what the kind is called and what it can be asked for,
// and the output's extension, --to's value and the messages that list the
// kinds all read the rows. Extensions match in any letter case; the names
// --to takes are the extensions without their dot.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace texmill {

enum class OutputKind { Png, Rgba, Tga, Bmp, Ptx, Dds };

struct OutputKindRow {
    OutputKind kind;
    // The extension without its dot, in lower case.
    std::string_view name;
    // A texture holds a chain of levels; the others hold one image.
    bool texture;
    // Whether a batch (--to) makes it; raw RGBA, bytes without their sides,
    // is made one file at a time.
    bool batch;
};

// In the order messages list them.
inline constexpr std::array<OutputKindRow, 6> kOutputKinds = {{
    {OutputKind::Png, "png", false, true},
    {OutputKind::Rgba, "rgba", false, false},
    {OutputKind::Tga, "tga", false, true},
    {OutputKind::Bmp, "bmp", false, true},
    {OutputKind::Ptx, "ptx", true, true},
    {OutputKind::Dds, "dds", true, true},
}};

const OutputKindRow& OutputKindInfo(OutputKind kind);

// ".png".
std::string ExtensionOf(OutputKind kind);

// The extension's kind (".png", ".DDS", ...), or nullopt.
std::optional<OutputKind> OutputKindOfExtension(const std::string& extension);

// The extension of a path's last component in lower case, with its dot;
// "" when it has none.
std::string LowerExtension(const std::string& path);

// The rows the lists of messages take.
inline bool AnyKind(const OutputKindRow&) {
    return true;
}
inline bool ImageKind(const OutputKindRow& row) {
    return !row.texture;
}
inline bool BatchKind(const OutputKindRow& row) {
    return row.batch;
}

// The kinds whose rows pass `keep`, as a sentence lists them: their
// extensions (".png, .tga or .bmp"), or their names without the dot.
enum class KindSpelling { Extension, Name };
std::string ListedKinds(bool (*keep)(const OutputKindRow&), KindSpelling spelling);

// "unknown output type (use .png, .rgba, ...)": what an output of no kind is told.
std::string UnknownOutputTypeText();

}  // namespace texmill
