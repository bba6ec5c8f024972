// Runs one command of the window to its end. This is the only place where a
// command's failure is caught: a CommandError shows its own title and text
// (a refused file's text after the file's name),
// any other exception shows its text under "Error", and in every case the
// event loop goes on with whatever the command had changed up to then.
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
