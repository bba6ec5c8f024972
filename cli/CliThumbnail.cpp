/*
 * Writes one scaled-down picture of a texture or image file. RunThumbnail checks all its arguments
 * first, so wrong usage ends before a file is read or written. writeThumbnail then reads the whole
 * picture, takes its target size from thumbnailSize, scales it and writes it. An exception on that
 * path becomes one line on the error stream and kExitFailed.
 */
#include "cli/CliThumbnail.h"

#include <QImage>
#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <optional>

#include "cli/CliArguments.h"
#include "cli/CliHelp.h"
#include "cli/CliText.h"
#include "cli/ReadingOption.h"
#include "codecs/ReadTexture.h"
#include "interchange/ImageFiles.h"
#include "interchange/MessageCapture.h"
#include "interchange/OutputKind.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

// Larger than any thumbnail a desktop asks for (1024 for "xx-large"), and
// than any texture we read.
constexpr int kLargestSize = 4096;

// from_chars skips no blanks and takes no plus sign, and `stop == end` refuses trailing text such
// as "128px". A number too large for int is reported as an error. `size` may have been changed
// even when the result is false.
bool parseSize(const std::string& text, int& size) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, size);
    return error == std::errc() && stop == end && size >= 1 && size <= kLargestSize;
}

// The whole picture: a texture's first level, its DXT blocks in `reading`,
// or a picture of any sides convert reads.
Picture readWhole(const std::string& input, ImageStore& store, BlockReading reading) {
    // The name decides here: whatever is not named like a picture goes to the texture reader,
    // which fills `store` for PictureOfGrid to take the picture from.
    if (IsPictureName(decodePath(input))) {
        return ReadPicture(input, store);
    }
    ReadTextureFile(input, store, reading);
    return PictureOfGrid(store);
}

void writeThumbnail(const std::string& input, const std::string& output, PictureKind outputKind,
                    int box, BlockReading reading) {
    const auto store = std::make_unique<ImageStore>();
    const Picture picture = readWhole(input, *store, reading);
    const QImage& image = picture.pixels;
    const QSize size = thumbnailSize(image.width(), image.height(), box);
    // Premultiplied first, so the colour of transparent pixels does not
    // bleed into their neighbours while averaging.
    const QImage source = picture.hasAlpha
                              ? image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                              : image.convertToFormat(QImage::Format_RGB888);
    // `size` already has the right proportions, so Qt is told to ignore the aspect and hit it
    // exactly; letting Qt fit the picture again could round a side differently.
    const QImage scaled =
        size == image.size() ? source
                             : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    WritePictureFile(scaled, outputKind, output);
}

// The kind OUT's extension names, when a thumbnail can be written as it.
std::optional<PictureKind> thumbnailKindOf(const std::string& output) {
    // The extension comes with its dot, which substr(1) drops. The test for an empty one is needed
    // because substr(1) on an empty string throws.
    const std::string extension = LowerExtension(output);
    const std::optional<PictureKind> kind =
        extension.empty() ? std::nullopt : PictureKindOfExtension(extension.substr(1));
    if (!kind || !PictureKindInfo(*kind).thumbnailOutput) {
        return std::nullopt;
    }
    return kind;
}

}  // namespace

// Scales both sides by box / longer. For 1000 x 300 in a box of 256, the width is (256000 + 500) /
// 1000 = 256 and the height (76800 + 500) / 1000 = 77.
QSize thumbnailSize(int width, int height, int box) {
    if (width <= box && height <= box) {
        return {width, height};
    }
    const int longer = std::max(width, height);
    // Rounded to nearest, never below one pixel.
    const auto fit = [&](int side) {
        // The product is taken in long long because side * box can pass the range of int. A 4096 x
        // 1 strip in a box of 128 gives (128 + 2048) / 4096 = 0 for its height, which max raises
        // to 1.
        return std::max(
            1, static_cast<int>((static_cast<long long>(side) * box + longer / 2) / longer));
    };
    return {fit(width), fit(height)};
}

int RunThumbnail(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    int box = 0;
    PictureKind outputKind = PictureKind::Png;
    BlockReading reading = BlockReading::Texmill;
    std::vector<std::string> operands;
    try {
        ParsedArguments parsed = ParseArguments(arguments, {ReadingOption(reading)});
        if (parsed.help) {
            out << kThumbnailHelp;
            return kExitDone;
        }
        operands = std::move(parsed.operands);
        // Must come before the operands are used by index below.
        if (operands.size() != 3) {
            throw UsageError("thumbnail takes IN, OUT.png and SIZE");
        }
        const std::optional<PictureKind> kind = thumbnailKindOf(operands[1]);
        if (!kind) {
            throw UsageError("a thumbnail is written as " + ListedThumbnailExtensions() +
                             ", by OUT's extension: not \"" + plainText(operands[1]) + "\"");
        }
        outputKind = *kind;
        if (!parseSize(operands[2], box)) {
            throw UsageError("SIZE is a whole number from 1 to " + std::to_string(kLargestSize) +
                             ", not \"" + plainText(operands[2]) + "\"");
        }
    } catch (const UsageError& error) {
        return ReportUsageError("thumbnail", error.what(), err);
    }
    // Set up before the work starts, so that what Qt says while reading or writing can be added to
    // the failure line.
    const MessageCapture qtMessages;
    try {
        writeThumbnail(operands[0], operands[1], outputKind, box, reading);
    } catch (const std::exception& error) {
        err << plainText(failureText(operands[0], error) + qtMessages.said()) << "\n";
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace texmill
