// nvdxt.exe: the DXT5 compressor the viewer starts to save compressed
// textures. The name is the one the viewer calls, so another compressor
// taking the same arguments can stand in for it. Exit status 0 means NAME.dds
// is complete; 1 is a failure told in one line on stderr, with no new
// NAME.dds; 2 is a command line it does not take, answered with the usage.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "codecs/DecodeError.h"
#include "nvdxt/Arguments.h"
#include "nvdxt/Compressor.h"
#include "util/CommandError.h"

namespace {

constexpr const char* kProgram = "nvdxt.exe";

}  // namespace

int main(int argc, char** argv) {
    using namespace texmill;
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const dxt::ParsedArguments parsed = dxt::ParseArguments(words);
    if (!parsed.arguments) {
        std::cerr << kProgram << ": " << parsed.problem << "\n" << dxt::UsageText();
        return 2;
    }
    const dxt::Arguments& arguments = *parsed.arguments;
    dxt::EncodeOptions options;
    options.fit = arguments.fit;
    try {
        dxt::CompressTgaFile(arguments.tgaPath, dxt::DdsPathFor(arguments.tgaPath), options);
    } catch (const DecodeError& refusal) {
        std::cerr << kProgram << ": " << arguments.tgaPath << ": " << refusal.what() << "\n";
        return 1;
    } catch (const CommandError& error) {
        // Its text already names the file and the cause.
        std::cerr << kProgram << ": " << error.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << kProgram << ": " << arguments.tgaPath << ": not enough memory\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << kProgram << ": " << arguments.tgaPath << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
