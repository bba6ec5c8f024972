// The seam between the commands and every dialog and message box they show.
// Commands ask this interface, never Qt directly, so that the test suite can
// drive each command with scripted answers and read back what was shown. An
// empty file name means the user cancelled.
#pragma once

#include <QString>

class QWidget;

namespace texmill {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Asks for an existing file, starting in the current folder. `filter` is a
    // Qt name filter list such as "TGA image (*.tga)".
    virtual QString openFile(QWidget* owner, const QString& title, const QString& filter) = 0;
    // Asks for a file to write, starting in the current folder with
    // `presetName` filled in; confirms before replacing an existing file.
    virtual QString saveFile(QWidget* owner, const QString& title, const QString& filter,
                             const QString& presetName) = 0;
    // A modal box that reports a failure.
    virtual void error(QWidget* owner, const QString& title, const QString& text) = 0;
    // A modal box that tells the user something.
    virtual void message(QWidget* owner, const QString& title, const QString& text) = 0;
    // A modal question with a button `acceptText` and Cancel; true when the
    // user chose `acceptText`.
    virtual bool question(QWidget* owner, const QString& title, const QString& text,
                          const QString& acceptText) = 0;
};

}  // namespace texmill
