/*
 * Runs the command line for tests by two routes: inside the test process, with string streams for
 * input and output, or as a separate program through QProcess. The text variant goes through the
 * in-process route and converts arguments and output between Qt strings and bytes.
 */
#include "support/CliRun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <sstream>

#include "cli/CliCommands.h"
#include "workspace/FileNames.h"

#ifndef TEXMILL_CLI
#error "TEXMILL_CLI must name the texmill-cli program"
#endif

namespace texmill::test {

CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = runCli(arguments, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

CliTextRun RunCliText(const QStringList& arguments) {
    std::vector<std::string> bytes;
    for (const QString& argument : arguments) {
        bytes.push_back(encodePath(argument));
    }
    const CliRun run = RunCli(bytes);
    return {run.status, decodePath(run.out), decodePath(run.err)};
}

QString CliProgram() {
    return QStringLiteral(TEXMILL_CLI);
}

CliRun RunCliProgram(const QStringList& wrapper, const std::vector<std::string>& arguments) {
    QStringList all = wrapper;
    all << CliProgram();
    for (const std::string& argument : arguments) {
        all << decodePath(argument);
    }
    QProcess process;
    // The first entry is the program to start: the wrapper's own when there is one, with
    // texmill-cli among its arguments, otherwise texmill-cli itself.
    process.start(all.takeFirst(), all);
    EXPECT_TRUE(process.waitForFinished(60000)) << all.join(' ').toStdString();
    // A crash has no exit code of its own, so it is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

}  // namespace texmill::test
