#include "cli/CliCompare.h"

#include <QImage>
#include <algorithm>
#include <charconv>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/CliArguments.h"
#include "cli/CliHelp.h"
#include "cli/CliText.h"
#include "cli/ReadingOption.h"
#include "codecs/LevelSource.h"
#include "image/GridRgba.h"
#include "image/PictureCompare.h"
#include "interchange/ImageFiles.h"
#include "interchange/PictureRead.h"
#include "interchange/ReadPicture.h"
#include "util/CommandError.h"
#include "util/NameTable.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

// Deeper than any chain a texture can hold (2048 a side gives 12 levels); a
// level the file lacks is the file's refusal, not a usage mistake.
constexpr int kLargestLevel = 1000;

struct CompareRequest {
    std::string a;
    std::string b;
    bool json = false;
    std::optional<std::string> diff;
    int level = 0;
    // The reading of the figures printed first and of the diff picture.
    BlockReading reading = BlockReading::Texmill;
};

struct Side {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba;
    // DXT blocks, which the other reading may show otherwise.
    bool readsTwoWays = false;

    RgbaView view() const { return {width, height, rgba}; }
};

// Reads the arguments against compare's options; a mistake throws
// UsageError, and a request for help gives nullopt.
std::optional<CompareRequest> parseRequest(const std::vector<std::string>& arguments) {
    CompareRequest request;
    const std::vector<Option> options = {
        {"--json", 0, Takes::Nothing, [&](const std::string&) { request.json = true; }},
        {"--diff", 0, Takes::Value, [&](const std::string& value) { request.diff = value; }},
        {"--level", 0, Takes::Value,
         [&](const std::string& value) {
             request.level = ParseWholeNumber("--level", value, 0, kLargestLevel);
         }},
        ReadingOption(request.reading),
    };
    const ParsedArguments parsed = ParseArguments(arguments, options);
    if (parsed.help) {
        return std::nullopt;
    }
    if (parsed.operands.size() != 2) {
        throw UsageError("compare takes two pictures, A and B");
    }
    request.a = parsed.operands[0];
    request.b = parsed.operands[1];
    return request;
}

// Level `level` of a PTX or DDS file, its DXT blocks in `reading`; a
// picture has one level, which it gives whatever the level asked, so that a
// texture's level can be compared with the picture it should look like.
Side readSide(const std::string& path, int level, BlockReading reading) {
    if (level == 0 || IsPictureName(decodePath(path))) {
        const auto store = std::make_unique<ImageStore>();
        const std::optional<PixelFormat> format = ReadPictureFile(path, *store, reading);
        return {store->ImageWidth, store->ImageHeight, store->HasAlpha,
                GridRgba(store->PixelGrid, store->ImageWidth, store->ImageHeight, store->HasAlpha),
                format && ReadsTwoWays(*format)};
    }
    const auto levels = ReadChainLevels(path);
    const LevelSides sides = levels->sides(level);
    return {sides.width, sides.height, levels->hasAlpha(), levels->decode(level, reading),
            ReadsTwoWays(levels->chain().format)};
}

// How the figures of each reading are labelled in the text.
constexpr NameTable<BlockReading, 2> kReadingLabels = {{
    {BlockReading::Texmill, "as Texmill reads it"},
    {BlockReading::Standard, "standard reading, as graphics hardware decodes it"},
}};

// The two pictures as one reading shows their blocks, and how far apart.
struct Measured {
    BlockReading reading;
    PictureDistance distance;
};

void writeDiff(const Side& a, const Side& b, bool withAlpha, int maxError,
               const std::string& path) {
    // The largest difference shows near white, so one level of error shows.
    const int gain = std::max(1, 255 / std::max(1, maxError));
    const std::vector<std::uint8_t> pixels = DifferencePicture(a.view(), b.view(), withAlpha, gain);
    const QImage image(pixels.data(), a.width, a.height, a.width * 4, QImage::Format_RGBA8888);
    WritePngFile(image.convertToFormat(QImage::Format_RGB888), path);
}

std::string decibels(const std::optional<double>& psnr) {
    if (!psnr) {
        return "infinite";
    }
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << *psnr << " dB";
    return text.str();
}

std::string jsonNumber(const std::optional<double>& value) {
    if (!value) {
        return "null";
    }
    std::ostringstream text;
    text << std::fixed << std::setprecision(6) << *value;
    return text.str();
}

std::uint64_t pixelCount(const Side& a) {
    return static_cast<std::uint64_t>(a.width) * a.height;
}

// One line per reading when the blocks read two ways, the one above marked.
void printReadings(const CompareRequest& request, const Side& a,
                   const std::vector<Measured>& readings, std::ostream& out) {
    for (const Measured& m : readings) {
        const PictureDistance& d = m.distance;
        out << NameOf(kReadingLabels, m.reading) << (m.reading == request.reading ? " (above)" : "")
            << ": PSNR " << decibels(d.psnrRgb) << ", SSIM " << std::fixed << std::setprecision(5)
            << d.ssim << ", largest difference " << d.maxError << ", differing pixels "
            << d.differingPixels << " of " << pixelCount(a) << "\n";
    }
}

void printText(const CompareRequest& request, const Side& a, bool withAlpha,
               const PictureDistance& d, std::ostream& out) {
    if (d.identical) {
        out << plainText(request.a) << " and " << plainText(request.b) << " are identical ("
            << a.width << " x " << a.height << ")\n";
        return;
    }
    out << "size: " << a.width << " x " << a.height << "\n"
        << "PSNR: " << decibels(d.psnrRgb) << " (R " << decibels(d.psnrRed) << ", G "
        << decibels(d.psnrGreen) << ", B " << decibels(d.psnrBlue);
    if (withAlpha) {
        out << ", A " << decibels(d.psnrAlpha);
    }
    out << ")\n"
        << "SSIM: " << std::fixed << std::setprecision(5) << d.ssim << "\n"
        << "largest difference: " << d.maxError << "\n"
        << "differing pixels: " << d.differingPixels << " of " << pixelCount(a) << "\n";
}

// The members that give one reading's figures, without braces.
void printJsonFigures(bool withAlpha, const PictureDistance& d, std::ostream& out) {
    out << "\"identical\": " << (d.identical ? "true" : "false")
        << ", \"psnr\": {\"rgb\": " << jsonNumber(d.psnrRgb) << ", \"r\": " << jsonNumber(d.psnrRed)
        << ", \"g\": " << jsonNumber(d.psnrGreen) << ", \"b\": " << jsonNumber(d.psnrBlue);
    if (withAlpha) {
        out << ", \"a\": " << jsonNumber(d.psnrAlpha);
    }
    out << "}, \"ssim\": " << jsonNumber(d.ssim) << ", \"maxError\": " << d.maxError
        << ", \"differingPixels\": " << d.differingPixels;
}

// The figures of the chosen reading at the top, "reading" naming it, and
// "readings" holding each reading's when the blocks read two ways.
void printJson(const CompareRequest& request, const Side& a, bool withAlpha,
               const PictureDistance& d, const std::vector<Measured>& readings, std::ostream& out) {
    out << "{\"a\": " << jsonString(request.a) << ", \"b\": " << jsonString(request.b)
        << ", \"width\": " << a.width << ", \"height\": " << a.height << ", ";
    printJsonFigures(withAlpha, d, out);
    out << ", \"reading\": \"" << NameOf(kBlockReadingNames, request.reading) << "\"";
    if (!readings.empty()) {
        out << ", \"readings\": {";
        for (std::size_t i = 0; i < readings.size(); ++i) {
            out << (i > 0 ? ", " : "") << "\"" << NameOf(kBlockReadingNames, readings[i].reading)
                << "\": {";
            printJsonFigures(withAlpha, readings[i].distance, out);
            out << "}";
        }
        out << "}";
    }
    out << "}\n";
}

// Both readings' distances in the order of kBlockReadingNames, the chosen
// one already measured; empty when neither side holds DXT blocks.
std::vector<Measured> measureReadings(const CompareRequest& request, const Side& a, const Side& b,
                                      bool withAlpha, const PictureDistance& chosen,
                                      std::string& current) {
    std::vector<Measured> readings;
    if (!a.readsTwoWays && !b.readsTwoWays) {
        return readings;
    }
    for (const auto& [reading, name] : kBlockReadingNames) {
        if (reading == request.reading) {
            readings.push_back({reading, chosen});
            continue;
        }
        current = request.a;
        const Side otherA = a.readsTwoWays ? readSide(request.a, request.level, reading) : a;
        current = request.b;
        const Side otherB = b.readsTwoWays ? readSide(request.b, request.level, reading) : b;
        readings.push_back({reading, ComparePictures(otherA.view(), otherB.view(), withAlpha)});
    }
    return readings;
}

}  // namespace

int runCompare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::optional<CompareRequest> request;
    try {
        request = parseRequest(arguments);
    } catch (const UsageError& error) {
        return ReportUsageError("compare", error.what(), err);
    }
    if (!request) {
        out << kCompareHelp;
        return kExitDone;
    }
    std::string current = request->a;
    try {
        const Side a = readSide(request->a, request->level, request->reading);
        current = request->b;
        const Side b = readSide(request->b, request->level, request->reading);
        if (a.width != b.width || a.height != b.height) {
            err << "The pictures differ in size: " << plainText(request->a) << " is " << a.width
                << " x " << a.height << ", " << plainText(request->b) << " is " << b.width << " x "
                << b.height << "\n";
            return kExitFailed;
        }
        const bool withAlpha = a.hasAlpha || b.hasAlpha;
        const PictureDistance distance = ComparePictures(a.view(), b.view(), withAlpha);
        const std::vector<Measured> readings =
            measureReadings(*request, a, b, withAlpha, distance, current);
        if (request->diff) {
            current = *request->diff;
            writeDiff(a, b, withAlpha, distance.maxError, *request->diff);
        }
        if (request->json) {
            printJson(*request, a, withAlpha, distance, readings, out);
        } else {
            printText(*request, a, withAlpha, distance, out);
            printReadings(*request, a, readings, out);
        }
    } catch (const std::exception& error) {
        err << plainText(failureText(current, error)) << "\n";
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace texmill
