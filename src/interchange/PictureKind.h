// The kinds of picture Texmill reads besides its textures, one row each:
// the name messages and `info` use, the extensions that mark it, the name
// Qt's image plugins know it by, and whether a thumbnail can be written as
// it (through Qt's writers, with or without alpha). Reading takes a picture
// by its extension and then by its content, so the rows are also how a
// refusal names the reader that failed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace texmill {

enum class PictureKind { Tga, Bmp, Png, Jpeg, WebP, Tiff, Gif };

struct PictureKindRow {
    PictureKind kind;
    // As messages and `info` name it: "JPEG".
    std::string_view label;
    // In lower case, without the dot; the first is the usual one.
    std::array<std::string_view, 2> extensions;
    // What QImageReader::format() and QImageWriter call it; empty for TGA,
    // which our own reader reads.
    std::string_view qtFormat;
    // A thumbnail can be written as it.
    bool thumbnailOutput;
    // Its files can hold alpha (a thumbnail written as it keeps the alpha).
    bool holdsAlpha;
};

// In the order messages list them.
inline constexpr std::array<PictureKindRow, 7> kPictureKinds = {{
    {PictureKind::Tga, "TGA", {"tga", ""}, "", false, true},
    {PictureKind::Bmp, "BMP", {"bmp", ""}, "bmp", true, false},
    {PictureKind::Png, "PNG", {"png", ""}, "png", true, true},
    {PictureKind::Jpeg, "JPEG", {"jpg", "jpeg"}, "jpeg", true, false},
    {PictureKind::WebP, "WebP", {"webp", ""}, "webp", true, true},
    {PictureKind::Tiff, "TIFF", {"tif", "tiff"}, "tiff", true, true},
    {PictureKind::Gif, "GIF", {"gif", ""}, "gif", false, true},
}};

const PictureKindRow& PictureKindInfo(PictureKind kind);

// The kind an extension (without its dot, any letter case) marks, or nullopt.
std::optional<PictureKind> PictureKindOfExtension(std::string_view extension);

// The kind Qt's reader named `qtFormat` ("jpeg"), or nullopt.
std::optional<PictureKind> PictureKindOfQtFormat(std::string_view qtFormat);

// "TGA, BMP, PNG, JPEG, WebP, TIFF and GIF".
std::string ListedPictureKinds(std::string_view last);

// ".bmp, .png, .jpg, .jpeg, .webp, .tif or .tiff": the outputs a thumbnail takes.
std::string ListedThumbnailExtensions();

}  // namespace texmill
