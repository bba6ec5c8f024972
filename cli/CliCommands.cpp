#include "cli/CliCommands.h"

#include <iostream>

#include "app/Version.h"
#include "cli/CliArguments.h"
#include "cli/CliBatch.h"
#include "cli/CliCheck.h"
#include "cli/CliCompare.h"
#include "cli/CliConvert.h"
#include "cli/CliHelp.h"
#include "cli/CliInfo.h"
#include "cli/CliText.h"
#include "cli/CliThumbnail.h"
#include "cli/CliWatch.h"
#include "cli/ConvertArguments.h"
#include "cli/MessageCapture.h"

namespace texmill {

namespace {

int runConvertCommand(const std::vector<std::string>& arguments, std::istream& in,
                      std::ostream& out, std::ostream& err) {
    ConvertArguments parsed;
    try {
        parsed = ParseConvertArguments(arguments);
    } catch (const UsageError& error) {
        return ReportUsageError("convert", error.what(), err);
    }
    if (parsed.help) {
        out << ConvertHelp();
        return kExitDone;
    }
    if (parsed.batch.to) {
        return RunBatch(parsed, in, out, err);
    }
    if (parsed.build.watch) {
        return WatchConvert(parsed, out, err);
    }
    return RunConvert(parsed, err);
}

}  // namespace

int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
           std::ostream& err) {
    CaptureQtMessages();
    if (arguments.empty()) {
        return ReportUsageError("", "no command given", err);
    }
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "--help" || command == "-h") {
        out << kToolHelp;
        return kExitDone;
    }
    if (command == "--version") {
        out << "texmill-cli " << kVersion << "\n";
        return kExitDone;
    }
    if (command == "info") {
        return RunInfo(rest, in, out, err);
    }
    if (command == "check") {
        return RunCheck(rest, in, out, err);
    }
    if (command == "compare") {
        return runCompare(rest, out, err);
    }
    if (command == "thumbnail") {
        return RunThumbnail(rest, out, err);
    }
    if (command == "convert") {
        return runConvertCommand(rest, in, out, err);
    }
    const std::string what = command.starts_with("-") ? "unknown option " : "unknown command ";
    return ReportUsageError("", what + plainText(command), err);
}

int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return runCli(arguments, std::cin, out, err);
}

}  // namespace texmill
