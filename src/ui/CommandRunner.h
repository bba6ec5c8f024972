// Runs one command of the main window or its file browser to its end. This
// is where a command's failure is caught and shown (the loupe window shows
// failures in its own panel instead), and it decides how each is shown:
// - the size limit ("Big images (2048+) are not supported") is no failure of
//   the program or the file: the file is sound and the program declines a
//   size it does not handle. It is told plainly, as a message box with no
//   icon and no owner window, under the usual "Error" title;
// - every other CommandError is an error box owned by the window, with its
//   own title and text (a refused file's text after the file's name);
// - any other exception shows its text under "Error".
// In every case the event loop goes on with whatever the command had changed
// up to then.
#pragma once

#include <functional>

class QWidget;

namespace texmill {

class Dialogs;

class CommandRunner {
public:
    CommandRunner(Dialogs& dialogs, QWidget* owner) : dialogs_(dialogs), owner_(owner) {}

    // True when the command ran to its end, false when it failed and the
    // failure was shown.
    bool run(const std::function<void()>& command) const;

private:
    Dialogs& dialogs_;
    QWidget* owner_;
};

}  // namespace texmill
