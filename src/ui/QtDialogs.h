// The real dialogs behind the seam: Qt's own file dialogs and message boxes.
// An error is a box with the critical icon, modal to the window that asks; a
// message is a plain box with no icon, modal to its owner, or with no owner
// (a window of its own, centred on the screen and modal to the whole
// program). A question has the question icon, its accepting button first
// and as the default, and Cancel, which Escape and closing the box choose.
// The save dialog appends the extension of the chosen filter to a
// name typed without one (the first "*.ext" pattern of that filter, "bmp" for
// a filter without such a pattern).
#pragma once

#include "ui/Dialogs.h"

namespace texmill {

class QtDialogs final : public Dialogs {
public:
    QString openFile(QWidget* owner, const QString& title, const QString& filter) override;
    QString saveFile(QWidget* owner, const QString& title, const QString& filter,
                     const QString& presetName) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    void message(QWidget* owner, const QString& title, const QString& text) override;
    bool question(QWidget* owner, const QString& title, const QString& text,
                  const QString& acceptText) override;
};

// The extension a save dialog appends for one filter entry: "tga" for
// "TGA image (*.tga)", "bmp" when the entry names no single extension.
QString defaultSuffixOf(const QString& filterEntry);

}  // namespace texmill
