// libpng reports its errors itself, on the process's standard error, past
// Qt's message handler (Qt passes on only its warnings). While a
// StandardErrorCapture lives, standard error points at a private file;
// when it ends, every line written there is passed on as a Qt warning, so
// it reaches whoever handles Qt's messages: the terminal by default, the
// message of the file being read in the command-line tool. Whatever else
// writes to standard error while files are read holds StandardErrorLock(),
// so nothing but the reader's words lands in that file.
#pragma once

#include <mutex>

namespace texmill {

std::mutex& StandardErrorLock();

class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    int saved_ = -1;
    int file_ = -1;
};

}  // namespace texmill
