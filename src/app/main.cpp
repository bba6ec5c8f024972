// Program start: the application's title and font, the one workspace, the
// main window (which takes the first argument at start-up), then the About
// box, hidden; the program ends when the main window closes.
#include <QApplication>

#include "app/AboutIcon.h"
#include "app/ProgramFont.h"
#include "app/TAboutForm.h"
#include "app/Version.h"
#include "ui/QtDialogs.h"
#include "ui/TForm1.h"
#include "workspace/TextureWorkspace.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    const QStringList arguments = QApplication::arguments();
    form.Form1Init(arguments.value(1));

    texmill::TAboutForm about;
    QObject::connect(&form, &texmill::TForm1::aboutRequested, &about,
                     &texmill::TAboutForm::showAbout);

    form.show();
    return QApplication::exec();
}
