// texmill-cli: the arguments reach the commands exactly as the system gave
// them (Qt never sees them, so names such as "-qmljsdebugger=x" stay file
// names), and the exit status says whether the output really was written.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "interchange/MessageCapture.h"
#include "util/InterruptCleanup.h"

int main(int argc, char** argv) {
    texmill::InstallInterruptCleanup();
    // Before Qt starts, so that not even its start-up notes reach the terminal.
    texmill::CaptureQtMessages();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int status = texmill::runCli(arguments, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "texmill-cli: cannot write the output\n";
        status = status == 0 ? 1 : status;
    }
    return status;
}
