#include "cli/CliConvert.h"

#include <memory>

#include "cli/CliArguments.h"
#include "cli/CliText.h"
#include "cli/ConvertArguments.h"
#include "interchange/Compressor.h"
#include "interchange/MessageCapture.h"

namespace texmill {

int RunConvert(const ConvertArguments& arguments, std::ostream& err) {
    const std::string& input = arguments.operands.at(0);
    const std::string& output = arguments.operands.at(1);
    ConvertContext context;
    context.defaultCompressor = defaultCompressorPath();
    const auto store = std::make_unique<ImageStore>();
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
