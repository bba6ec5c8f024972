#include "cli/CliThumbnail.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>

#include "cli/CliText.h"
#include "codecs/ReadTexture.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"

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

QImage imageOf(const ImageStore& store) {
    const int width = store.ImageWidth;
    QImage image(width, store.ImageHeight,
                 store.HasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull()) {
        throw CommandError("Not enough memory for the thumbnail.");
    }
    for (int y = 1; y <= store.ImageHeight; ++y) {
        const std::uint8_t* cell = store.PixelGrid.cells(y, 1, width).data();
        uchar* line = image.scanLine(y - 1);
        if (store.HasAlpha) {
            std::memcpy(line, cell, static_cast<std::size_t>(width) * CellGrid::kCellBytes);
            continue;
        }
        for (int x = 0; x < width; ++x, cell += CellGrid::kCellBytes, line += 3) {
            line[0] = cell[CellGrid::kRed];
            line[1] = cell[CellGrid::kGreen];
            line[2] = cell[CellGrid::kBlue];
        }
    }
    return image;
}

void writeThumbnail(const std::string& input, const std::string& output, int box) {
    const auto store = std::make_unique<ImageStore>();
    ReadTextureFile(input, *store);
    const QImage image = imageOf(*store);
    const QSize size = thumbnailSize(image.width(), image.height(), box);
    // Premultiplied first, so the colour of transparent pixels does not
    // bleed into their neighbours while averaging.
    const QImage source =
        store->HasAlpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
    const QImage scaled =
        size == image.size() ? source
                             : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG")) {
        throw CommandError("Cannot write " + output + ": the PNG encoder failed.");
    }
    AtomicFileSink sink(output);
    sink.write(std::span(reinterpret_cast<const std::uint8_t*>(encoded.constData()),
                         static_cast<std::size_t>(encoded.size())));
    sink.commit();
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
