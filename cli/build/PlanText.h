// A conversion run written out for another runner: a ninja build file
// with one edge per output, or one shell command a line for GNU parallel,
// a Slurm job array or xargs. Each command is the exact single-file
// conversion, its words quoted for a POSIX shell; ninja gets them escaped
// once more for its own syntax ('$' doubled in commands; '$', ' ' and ':'
// escaped in paths). Ninja decides by its own times and log, so a plan is
// written once and run as often as wanted.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace texmill {

// One output and the command that makes it from its input.
struct PlanStep {
    std::string input;
    std::string output;
    std::vector<std::string> command;
};

// A word a POSIX shell reads back as exactly `word`.
std::string ShellQuoted(std::string_view word);
// The words as one shell command line.
std::string ShellCommand(const std::vector<std::string>& words);
// A path in a ninja build line.
std::string NinjaPath(std::string_view path);
// A value of a ninja variable (a command).
std::string NinjaValue(std::string_view value);

void WriteNinjaPlan(const std::vector<PlanStep>& steps, std::ostream& out);
void WriteCommandList(const std::vector<PlanStep>& steps, std::ostream& out);

}  // namespace texmill
