/*
 * Reports what a run would do instead of doing it, either as a list of outputs with reasons or as
 * a plan of commands for another runner. TellPlan() works from steps that BatchBuild::decide() has
 * filled: the dry run reads their verdict, the plan their option words. The exit status reflects
 * failures passed in as well as those found here.
 */
#include "cli/BatchTell.h"

#include <filesystem>
#include <sstream>

#include "cli/CliArguments.h"
#include "cli/CliText.h"
#include "cli/build/PlanText.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"

namespace texmill {

namespace fs = std::filesystem;

namespace {

std::string absolute(const std::string& path) {
    std::error_code error;
    return fs::absolute(path, error).lexically_normal().string();
}

// /proc/self/exe is Linux's link to the running binary. Where it cannot be read, the bare name is
// used and the runner has to find the program through PATH.
std::string thisProgram() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("texmill-cli") : program.string();
}

void writeText(const std::string& file, const std::string& text) {
    AtomicFileSink sink(file);
    sink.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // An exception from write() skips the commit.
    sink.commit();
}

}  // namespace

int TellPlan(const BuildSettings& settings, const std::vector<PlannedOutput>& planned,
             std::size_t upToDate, std::size_t failed, const std::vector<std::string>& gone,
             std::ostream& out, std::ostream& err) {
    if (settings.dryRun) {
        for (const PlannedOutput& output : planned) {
            out << plainText(output.output) << ": " << NameOf(kStalenessNames, output.step->why)
                << "\n";
        }
        for (const std::string& line : gone) {
            out << line << "\n";
        }
        out << planned.size() << " to convert, " << upToDate << " up to date, " << failed
            << " failed\n";
        return failed > 0 ? kExitFailed : kExitDone;
    }
    const std::string program = thisProgram();
    std::vector<PlanStep> steps;
    for (const PlannedOutput& output : planned) {
        // Searching both names joined covers either one. The file is counted as failed and the
        // rest go on: of three outputs with one such name, two are planned and the status is
        // kExitFailed.
        if ((output.input + output.output).find('\n') != std::string::npos) {
            err << "failed " << plainText(output.input)
                << ": a name holding a line end cannot stand in a plan\n";
            ++failed;
            continue;
        }
        PlanStep step{absolute(output.input), absolute(output.output), {}};
        step.command = {program, "convert", step.input, step.output};
        // The words come after the two operands, as the grammar lets options stand anywhere.
        // `words` must be set, which decide() does before it returns for a plan.
        step.command.insert(step.command.end(), output.step->words->begin(),
                            output.step->words->end());
        std::error_code error;
        fs::create_directories(fs::path(step.output).parent_path(), error);
        steps.push_back(std::move(step));
    }
    std::ostringstream text;
    if (*settings.plan == PlanKind::Ninja) {
        WriteNinjaPlan(steps, text);
    } else {
        WriteCommandList(steps, text);
    }
    if (settings.planFile == "-") {
        out << text.str();
    } else {
        try {
            writeText(settings.planFile, text.str());
        } catch (const CommandError& error) {
            err << "texmill-cli convert: " << plainText(error.what()) << "\n";
            return kExitFailed;
        }
        // The summary goes to `err`, as do the failures above, so that `out` carries nothing but
        // the plan when the file is "-".
        err << steps.size() << " outputs planned in " << plainText(settings.planFile) << "\n";
    }
    return failed > 0 ? kExitFailed : kExitDone;
}

}  // namespace texmill
