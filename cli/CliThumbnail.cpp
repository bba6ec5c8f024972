#include "cli/CliThumbnail.h"

#include <QImage>
#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>

#include "cli/CliText.h"
#include "codecs/ReadTexture.h"
#include "interchange/ImageFiles.h"

namespace texmill {

namespace {

const char* const kUsage = "usage: texmill-cli thumbnail IN.ptx|IN.dds OUT.png SIZE\n";

// Larger than any thumbnail a desktop asks for (1024 for "xx-large"), and
// than any texture we read.
constexpr int kLargestSize = 4096;

bool parseSize(const std::string& text, int& size) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, size);
    return error == std::errc() && stop == end && size >= 1 && size <= kLargestSize;
}

void writeThumbnail(const std::string& input, const std::string& output, int box) {
    const auto store = std::make_unique<ImageStore>();
    ReadTextureFile(input, *store);
    const QImage image = GridToImage(*store);
    const QSize size = thumbnailSize(image.width(), image.height(), box);
    // Premultiplied first, so the colour of transparent pixels does not
    // bleed into their neighbours while averaging.
    const QImage source =
        store->HasAlpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
    const QImage scaled =
        size == image.size() ? source
                             : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    WritePngFile(scaled, output);
}

}  // namespace

QSize thumbnailSize(int width, int height, int box) {
    if (width <= box && height <= box) {
        return {width, height};
    }
    const int longer = std::max(width, height);
    // Rounded to nearest, never below one pixel.
    const auto fit = [&](int side) {
        return std::max(
            1, static_cast<int>((static_cast<long long>(side) * box + longer / 2) / longer));
    };
    return {fit(width), fit(height)};
}

int runThumbnail(const std::vector<std::string>& arguments, std::ostream&, std::ostream& err) {
    int box = 0;
    if (arguments.size() != 3 || !parseSize(arguments[2], box)) {
        err << kUsage;
        return 2;
    }
    try {
        writeThumbnail(arguments[0], arguments[1], box);
    } catch (const std::exception& error) {
        err << plainText(failureText(arguments[0], error)) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace texmill
