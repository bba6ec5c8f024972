// Program start: the application's title and font, the one workspace, the
// main window (which takes the first argument at start-up), then the About
// box, hidden; the program ends when the main window closes.
//
// The command line is the program's own: Qt sees only the program's name,
// so a file named "-reverse" or "-qmljsdebugger=..." is a file, and the
// first argument is taken as the bytes the system gave (a name that is not
// UTF-8 still opens). "--version" prints the release, "--help" (or "-h")
// the usage, both without a display; "--" ends options, for a file named
// like one of them.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/AboutIcon.h"
#include "app/ProgramFont.h"
#include "app/TAboutForm.h"
#include "app/Version.h"
#include "ui/QtDialogs.h"
#include "ui/TForm1.h"
#include "util/InterruptCleanup.h"
#include "workspace/FileNames.h"
#include "workspace/TextureWorkspace.h"

namespace {

constexpr const char* kUsage =
    "Usage: texmill [FILE]\n"
    "       texmill -- FILE\n"
    "       texmill --version | --help\n"
    "\n"
    "Views PTX textures of Zentra1 and Zentra2 and DDS images, and converts them.\n"
    "FILE, a PTX or DDS file, is opened at start; every argument is a file name,\n"
    "so put -- before a file whose name starts with a dash.\n"
    "\n"
    "  --version   print the release and exit\n"
    "  -h, --help  print this usage and exit\n"
    "\n"
    "texmill-cli converts, checks and compares textures from the command line.\n";

}  // namespace

int main(int argc, char** argv) {
    const char* firstArgument = argc > 1 ? argv[1] : "";
    if (std::strcmp(firstArgument, "--version") == 0) {
        std::printf("texmill %s\n", texmill::kVersion);
        return 0;
    }
    if (std::strcmp(firstArgument, "--help") == 0 || std::strcmp(firstArgument, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(firstArgument, "--") == 0) {
        firstArgument = argc > 2 ? argv[2] : "";
    }
    texmill::InstallInterruptCleanup();

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // The title the desktop shows for the program; the display name is left
    // alone because Qt would append it to every window caption.
    QApplication::setApplicationName(QStringLiteral("Zentra1/Zentra2 Texmill"));
    QApplication::setApplicationVersion(QLatin1String(texmill::kVersion));
    // Lets the desktop match the window with the installed texmill.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("texmill"));
    QApplication::setFont(texmill::programFont());
    QApplication::setWindowIcon(texmill::aboutIcon());

    texmill::TextureWorkspace workspace;
    texmill::QtDialogs dialogs;
    texmill::TForm1 form(workspace, dialogs);
    form.Form1Init(texmill::decodePath(firstArgument));

    texmill::TAboutForm about;
    QObject::connect(&form, &texmill::TForm1::aboutRequested, &about,
                     &texmill::TAboutForm::showAbout);

    form.show();
    return QApplication::exec();
}
