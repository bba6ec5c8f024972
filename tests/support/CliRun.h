// Running texmill-cli for a test: its commands in the test's own process,
// with standard input, output and error as strings, or the real program
// (for what only a process shows: its exit under limits and signals).
// Arguments and output are the system's bytes; the Text form takes and
// gives Qt strings, names that are not UTF-8 going through as their bytes.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace texmill::test {

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

struct CliTextRun {
    int status = 0;
    QString out;
    QString err;
};

// `input` stands for standard input (--files-from -).
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input = "");
CliTextRun RunCliText(const QStringList& arguments);

// The built program's path, for a test that starts it its own way.
QString CliProgram();

// The built program, optionally behind a command that changes how it runs
// (`wrapper`, such as a shell setting a limit); -1 when it did not exit
// normally within a minute.
CliRun RunCliProgram(const QStringList& wrapper, const std::vector<std::string>& arguments);

}  // namespace texmill::test
