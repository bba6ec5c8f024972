#include "cli/CliCommands.h"

#include <exception>
#include <memory>

#include "cli/CliBatch.h"
#include "cli/CliCheck.h"
#include "cli/CliConvert.h"
#include "cli/CliThumbnail.h"
#include "cli/CliText.h"
#include "codecs/ReadTexture.h"
#include "workspace/FadeMeasure.h"

namespace texmill {

namespace {

const char* const kUsage =
    "usage: texmill-cli info [--json] FILE...\n"
    "       texmill-cli convert IN OUT [--mask MASK.bmp] [--mask-out] [--invert-alpha]\n"
    "                   [--clear-alpha] [--mips N] [--fade R,G,B] [--reencode]\n"
    "                   [--compressed [--compressor PROGRAM] [--timeout SECONDS]]\n"
    "       texmill-cli convert --all-levels IN OUT.ext [--mips N]\n"
    "       texmill-cli convert --to png|tga|bmp|ptx|dds [--recursive] [--out DIR] [-j N]\n"
    "                   [--force] [convert options] INPUT...\n"
    "  IN:  .ptx, .dds, .tga, .bmp or .png\n"
    "  OUT: .png, .rgba (raw R, G, B, A bytes), .tga, .bmp, .ptx (uncompressed, or\n"
    "       with --compressed DXT blocks made by PROGRAM, by default nvdxt.exe beside\n"
    "       texmill-cli) or .dds\n"
    "  DXT1 and DXT5 blocks are copied, not decoded: a DDS to .ptx, and a compressed\n"
    "  PTX or a DDS to .dds. Any other .dds output, and --reencode, need the compressor.\n"
    "  --all-levels writes level n of IN (0 the largest) to OUT_n.ext.\n"
    "  --to converts each INPUT (folders with --recursive: every .ptx .dds .tga .bmp\n"
    "  .png below them) to the same name with the new extension, beside it or below\n"
    "  DIR with the folder tree kept; existing outputs are skipped unless --force;\n"
    "  -j N files at once (default: one per core).\n";

std::string fadeList(const FadeColour& fade, const char* separator) {
    return std::to_string(fade.red) + separator + std::to_string(fade.green) + separator +
           std::to_string(fade.blue);
}

int runInfo(std::vector<std::string> files, std::ostream& out, std::ostream& err) {
    const bool json = !files.empty() && files.front() == "--json";
    if (json) {
        files.erase(files.begin());
    }
    if (files.empty()) {
        err << kUsage;
        return 2;
    }
    // One store for the whole run: its storage is large and allocated once.
    const auto store = std::make_unique<ImageStore>();
    int status = 0;
    for (const std::string& file : files) {
        try {
            const TextureRead read = ReadTextureFile(file, *store);
            const ImageProperties& p = read.properties;
            const std::string kind = FormatName(read.format);
            const std::string compression = CompressionName(p);
            const FadeColour measured = MeasureFadeColour(*store);
            if (json) {
                out << "{\"file\": " << jsonString(file) << ", \"kind\": " << jsonString(kind)
                    << ", \"width\": " << p.ImageWidth << ", \"height\": " << p.ImageHeight
                    << ", \"alpha\": " << (p.HasAlpha ? "true" : "false")
                    << ", \"compression\": " << jsonString(compression)
                    << ", \"mipLevels\": " << p.MipLevelCount << ", \"writtenFade\": ["
                    << fadeList(read.writtenFade, ", ") << "], \"measuredFade\": ["
                    << fadeList(measured, ", ") << "]}\n";
            } else {
                out << plainText(file) << ": " << kind << ", Size - " << p.ImageWidth << "x"
                    << p.ImageHeight << (p.HasAlpha ? " RGBA" : " RGB") << ", " << compression
                    << ", " << p.MipLevelCount << " MipMap levels, written fade "
                    << fadeList(read.writtenFade, " ") << ", measured fade "
                    << fadeList(measured, " ") << "\n";
            }
        } catch (const std::exception& error) {
            status = 1;
            const std::string message = failureText(file, error);
            err << plainText(message) << "\n";
            if (json) {
                out << "{\"file\": " << jsonString(file) << ", \"error\": " << jsonString(message)
                    << "}\n";
            }
        }
    }
    return status;
}

}  // namespace

int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "info") {
        return runInfo(rest, out, err);
    }
    if (command == "check") {
        return runCheck(rest, out, err);
    }
    if (command == "thumbnail") {
        return runThumbnail(rest, out, err);
    }
    if (command == "convert" && IsBatchConvert(rest)) {
        return runBatch(rest, out, err);
    }
    if (command == "convert") {
        const int status = runConvert(rest, err);
        if (status == 2) {
            err << kUsage;
        }
        return status;
    }
    err << kUsage;
    return 2;
}

}  // namespace texmill
