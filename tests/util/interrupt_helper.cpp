// Starts a save of argv[1] with the interrupt cleanup installed, writes part
// of it, says "ready" on stdout and waits for a signal.
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "util/AtomicFileSink.h"
#include "util/InterruptCleanup.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    texmill::InstallInterruptCleanup();
    texmill::AtomicFileSink sink(argv[1]);
    sink.write(std::vector<std::uint8_t>(100000, 7));
    sink.flush();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
