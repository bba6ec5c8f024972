// nvdxt.exe: the DXT5 compressor the viewer starts to save compressed
// textures. The name is the one the viewer calls, so another compressor
// taking the same arguments can stand in for it. Exit status 0 means NAME.dds
// is complete (or --help or --version answered on stdout); 1 is a failure
// told in one line on stderr, with no new NAME.dds; 2 is a command line it
// does not take, answered with the usage on stderr. Names are printed with
// control characters as '?', as every program of ours prints them.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "nvdxt/Arguments.h"
#include "nvdxt/Compressor.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/InterruptCleanup.h"
#include "util/PlainText.h"

namespace {

constexpr const char* kProgram = "nvdxt.exe";

enum ExitStatus { kDone = 0, kFailed = 1, kUsage = 2 };

}  // namespace

int main(int argc, char** argv) {
    using namespace texmill;
    // An interrupted run leaves no hidden temporary beside NAME.dds.
    InstallInterruptCleanup();
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const dxt::ParsedArguments parsed = dxt::ParseArguments(words);
    if (!parsed.arguments) {
        std::cerr << kProgram << ": " << plainText(parsed.problem) << "\n" << dxt::UsageText();
        return kUsage;
    }
    const dxt::Arguments& arguments = *parsed.arguments;
    if (arguments.request == dxt::Request::Help) {
        std::cout << dxt::UsageText();
        return kDone;
    }
    if (arguments.request == dxt::Request::Version) {
        std::cout << kProgram << " " << TEXMILL_RELEASE << "\n";
        return kDone;
    }
    try {
        dxt::CompressTgaFile(arguments.tgaPath, dxt::DdsPathFor(arguments.tgaPath),
                             arguments.options);
    } catch (const DecodeError& refusal) {
        std::cerr << kProgram << ": " << plainText(arguments.tgaPath + ": " + refusal.what())
                  << "\n";
        return kFailed;
    } catch (const CommandError& error) {
        // Its text already names the file and the cause.
        std::cerr << kProgram << ": " << plainText(error.what()) << "\n";
        return kFailed;
    } catch (const std::bad_alloc&) {
        std::cerr << kProgram << ": " << plainText(arguments.tgaPath) << ": not enough memory\n";
        return kFailed;
    } catch (const std::exception& error) {
        std::cerr << kProgram << ": " << plainText(arguments.tgaPath + ": " + error.what()) << "\n";
        return kFailed;
    }
    return kDone;
}
