// Keeps Qt's messages (its image readers' warnings, and libpng's, which
// Qt's PNG reader passes on as its own) off the terminal, where they would
// break the batch's progress bar and say nothing about which file they
// concern. While a MessageCapture lives, the messages of its thread are
// collected in it, so that a file that fails can carry them in its one
// message; messages of a thread with no capture are dropped. libpng's own
// errors come as Qt warnings too (see StandardErrorCapture.h).
#pragma once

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

}  // namespace texmill
