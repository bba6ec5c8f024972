#include "cli/CliCommands.h"

#include "cli/CliBatch.h"
#include "cli/CliCheck.h"
#include "cli/CliConvert.h"
#include "cli/CliInfo.h"
#include "cli/CliText.h"
#include "cli/CliThumbnail.h"

namespace texmill {

namespace {

const char* const kUsage =
    "usage: texmill-cli info [--json] FILE...\n"
    "       texmill-cli check [--json] FILE...\n"
    "       texmill-cli thumbnail IN OUT.png SIZE\n"
    "       texmill-cli convert IN OUT [--mask MASK.bmp] [--mask-out] [--invert-alpha]\n"
    "                   [--clear-alpha] [--mips N] [--fade R,G,B] [--reencode]\n"
    "                   [--compressed] [--compressor PROGRAM] [--timeout SECONDS]\n"
    "                   [--quality fast|normal|best] [--format dxt1|dxt5]\n"
    "       texmill-cli convert --all-levels IN OUT.ext [--mips N]\n"
    "       texmill-cli convert --to png|tga|bmp|ptx|dds [--recursive] [--out DIR] [-j N]\n"
    "                   [--force] [convert options] INPUT...\n"
    "  IN:  .ptx, .dds, .tga, .bmp or .png\n"
    "  OUT: .png, .rgba (raw R, G, B, A bytes), .tga, .bmp, .ptx (uncompressed, or\n"
    "       with --compressed DXT blocks made by PROGRAM, by default nvdxt.exe beside\n"
    "       texmill-cli) or .dds\n"
    "  DXT1 and DXT5 blocks are copied, not decoded: a DDS to .ptx, and a compressed\n"
    "  PTX or a DDS to .dds. Any other .dds output, and --reencode, need the compressor,\n"
    "  as do --format (default: dxt1 for an image without alpha, else dxt5) and\n"
    "  --quality with a .dds output; a .dds made by the compressor has the whole chain.\n"
    "  --all-levels writes level n of IN (0 the largest) to OUT_n.ext.\n"
    "  --to converts each INPUT (folders with --recursive: every .ptx .dds .tga .bmp\n"
    "  .png below them) to the same name with the new extension, beside it or below\n"
    "  DIR with the folder tree kept; existing outputs are skipped unless --force;\n"
    "  -j N files at once (default: one per core).\n";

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
