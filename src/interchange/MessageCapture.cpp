/*
 * Hands each Qt message to the capture current on the thread that sent it. A capture remembers the
 * one it replaces and puts it back when destroyed, so captures nest, and must end in reverse order
 * on the thread that made them. Nothing is collected until CaptureQtMessages has installed the
 * handler.
 */
#include "interchange/MessageCapture.h"

#include <QString>
#include <QtGlobal>
#include <mutex>

namespace texmill {

namespace {

thread_local MessageCapture* threadCapture = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (threadCapture != nullptr) {
        threadCapture->add(message.toStdString());
    }
}

}  // namespace

MessageCapture::MessageCapture() : previous_(threadCapture) {
    threadCapture = this;
}

MessageCapture::~MessageCapture() {
    threadCapture = previous_;
}

std::string MessageCapture::said() const {
    std::string text;
    for (const std::string& message : messages_) {
        text += (text.empty() ? " (" : "; ") + message;
    }
    return text.empty() ? text : text + ")";
}

void CaptureQtMessages() {
    static std::once_flag installed;
    // Threads may call this at the same time: one installs the handler and the others wait until
    // it is in place.
    std::call_once(installed, [] { qInstallMessageHandler(collect); });
}

}  // namespace texmill
