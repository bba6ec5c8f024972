/*
 * Gathers messages through a per-thread pointer to the innermost live MessageCapture. Captures
 * nest like a stack, each restoring the one before it, so they must end in reverse order on the
 * thread that made them. StandardErrorCapture delivers its lines only when it is destroyed, so it
 * has to end before the MessageCapture meant to receive them.
 */
#include "cli/MessageCapture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <sstream>

namespace texmill {

namespace {

thread_local MessageCapture* threadCapture = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (threadCapture != nullptr) {
        threadCapture->add(message.toStdString());
    }
}

}  // namespace

MessageCapture::MessageCapture() : previous_(threadCapture) { threadCapture = this; }

MessageCapture::~MessageCapture() { threadCapture = previous_; }

std::string MessageCapture::said() const {
    std::string text;
    for (const std::string& message : messages_) {
        text += (text.empty() ? " (" : "; ") + message;
    }
    return text.empty() ? text : text + ")";
}

void CaptureQtMessages() {
    static std::once_flag installed;
    std::call_once(installed, [] { qInstallMessageHandler(collect); });
}

}  // namespace texmill

namespace texmill {

std::mutex& StandardErrorLock() {
    static std::mutex lock;
    return lock;
}

StandardErrorCapture::StandardErrorCapture() : lock_(StandardErrorLock()) {
    // Sends text already buffered to the old standard error, so it does not end up in the capture.
    std::fflush(stderr);
    file_ = ::memfd_create("texmill-stderr", MFD_CLOEXEC);
    saved_ = file_ < 0 ? -1 : ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) {
        // Nothing is captured; the messages reach the terminal as before.
        if (saved_ >= 0) {
            ::close(saved_);
        }
        saved_ = -1;
    }
}

StandardErrorCapture::~StandardErrorCapture() {
    if (saved_ >= 0) {
        // Text still buffered belongs to the capture, so it is flushed before standard error is
        // pointed back.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::string written;
        char buffer[4096];
        // Writing through standard error moved the file offset the two descriptors share, so
        // reading starts from an explicit 0.
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(file_, buffer, sizeof buffer, at);
            if (got <= 0) {
                break;
            }
            written.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
        std::istringstream lines(written);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && threadCapture != nullptr) {
                threadCapture->add(line);
            }
        }
    }
    if (file_ >= 0) {
        ::close(file_);
    }
}

}  // namespace texmill
