/*
 * Takes the tool's arguments to the command that handles them and returns its exit status. runCli
 * answers the tool-wide options itself, then looks the first argument up in kCommands and passes
 * the remaining ones on with the streams. The convert command has a further step of its own,
 * choosing between a batch, a watch and a single conversion. CommandNames reads the same table, so
 * a new row is both runnable and listed.
 */
#include "cli/CliCommands.h"

#include <array>
#include <iostream>
#include <string_view>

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
#include "interchange/MessageCapture.h"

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
    // Tested before the watch flag because a batch handles watching itself; the other way round, a
    // watched batch would be treated as a single conversion. RunBatch also relies on batch.to
    // being set.
    if (parsed.batch.to) {
        return RunBatch(parsed, in, out, err);
    }
    if (parsed.build.watch) {
        return WatchConvert(parsed, out, err);
    }
    return RunConvert(parsed, err);
}

using Run = int (*)(const std::vector<std::string>&, std::istream&, std::ostream&, std::ostream&);

// All commands share one signature so that they fit the table. Those that take no input stream are
// wrapped in captureless lambdas, which convert to plain function pointers.
struct Command {
    std::string_view name;
    Run run;
};

// One row per command, in the order the help lists them.
constexpr std::array<Command, 5> kCommands = {{
    {"info", RunInfo},
    {"check", RunCheck},
    {"convert", runConvertCommand},
    {"compare", [](const std::vector<std::string>& arguments, std::istream&, std::ostream& out,
                   std::ostream& err) { return runCompare(arguments, out, err); }},
    {"thumbnail", [](const std::vector<std::string>& arguments, std::istream&, std::ostream& out,
                     std::ostream& err) { return RunThumbnail(arguments, out, err); }},
}};

}  // namespace

std::vector<std::string_view> CommandNames() {
    std::vector<std::string_view> names;
    for (const Command& command : kCommands) {
        names.push_back(command.name);
    }
    return names;
}

int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
           std::ostream& err) {
    CaptureQtMessages();
    if (arguments.empty()) {
        return ReportUsageError("", "no command given", err);
    }
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // Recognised only as the first argument; after a command name, "--help" is passed on to that
    // command.
    if (command == "--help" || command == "-h") {
        out << kToolHelp;
        return kExitDone;
    }
    if (command == "--version") {
        out << "texmill-cli " << kVersion << "\n";
        return kExitDone;
    }
    for (const Command& row : kCommands) {
        if (row.name == command) {
            return row.run(rest, in, out, err);
        }
    }
    // The first character only picks the wording: "--foo" is called an option, "foo" a command.
    const std::string what = command.starts_with("-") ? "unknown option " : "unknown command ";
    return ReportUsageError("", what + plainText(command), err);
}

int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return runCli(arguments, std::cin, out, err);
}

}  // namespace texmill
