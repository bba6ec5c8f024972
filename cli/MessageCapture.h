// Keeps Qt's messages (its image readers' warnings, and libpng's, which
// Qt's PNG reader passes on as its own) off the terminal, where they would
// break the batch's progress bar and say nothing about which file they
// concern. While a MessageCapture lives, the messages of its thread are
// collected in it, so that a file that fails can carry them in its one
// message; messages of a thread with no capture are dropped.
//
// libpng reports its errors itself, on the process's standard error, past
// Qt. While a PNG is read, StandardErrorCapture points standard error at a
// private file and hands what was written there to the thread's capture.
// Everything that writes to the terminal while files are read holds
// StandardErrorLock(), so nothing else lands in that file.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace texmill {

class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }
    // " (first; second)", or "" when nothing was said.
    std::string said() const;

    void add(std::string message) { messages_.push_back(std::move(message)); }

private:
    MessageCapture* previous_;
    std::vector<std::string> messages_;
};

// Routes every Qt message of the process through the captures; idempotent.
void CaptureQtMessages();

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
