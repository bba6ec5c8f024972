/*
 * Runs a single-file conversion whose arguments were parsed beforehand. A folder as input is
 * refused as wrong usage; otherwise the shared conversion layer reads, edits and writes, and a
 * failure it hands back becomes one line on err and the failed exit status.
 */
#include "cli/CliConvert.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/CliArguments.h"
#include "cli/CliText.h"
#include "cli/ConvertArguments.h"
#include "interchange/Compressor.h"
#include "interchange/MessageCapture.h"
#include "interchange/OutputKind.h"

namespace texmill {

int RunConvert(const ConvertArguments& arguments, std::ostream& err) {
    const std::string& input = arguments.operands.at(0);
    const std::string& output = arguments.operands.at(1);
    std::error_code ignored;
    // The error_code overload does not throw; a path that does not exist gives false here, so the
    // conversion itself reports it.
    if (std::filesystem::is_directory(input, ignored)) {
        // A folder is a batch's input: say how to ask for one.
        const std::string extension = LowerExtension(output);
        return ReportUsageError(
            "convert",
            plainText(input) +
                " is a folder; to convert the files below it: texmill-cli convert --to " +
                (extension.empty() ? std::string("FORMAT") : extension.substr(1)) + " -r " +
                plainText(input),
            err);
    }
    ConvertContext context;
    context.defaultCompressor = defaultCompressorPath();
    const auto store = std::make_unique<ImageStore>();
    // Made before the conversion, so that what Qt says during it can be added to the failure line.
    const MessageCapture qtMessages;
    const std::optional<ConversionFailure> failure =
        arguments.allLevels ? ConvertAllLevels(input, output, arguments.options, *store)
                            : ConvertFile(input, output, arguments.options, *store, context);
    if (failure) {
        err << plainText(failure->line() + qtMessages.said()) << "\n";
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace texmill
