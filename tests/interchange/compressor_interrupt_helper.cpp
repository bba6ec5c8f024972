// Runs the compressor PROGRAM in FOLDER (registered as the save's temporary
// folder) with the interrupt cleanup installed, as a compressed save does,
// and waits for it.
#include <QCoreApplication>

#include "interchange/Compressor.h"
#include "util/InterruptCleanup.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    QCoreApplication app(argc, argv);
    texmill::InstallInterruptCleanup();
    const auto folder = texmill::InterruptCleanup::folder(argv[2]);
    texmill::ProcessCompressor compressor(QString::fromLocal8Bit(argv[1]), 60);
    compressor.compress(QString::fromLocal8Bit(argv[2]), QStringLiteral("x.tga"));
    return 0;
}
