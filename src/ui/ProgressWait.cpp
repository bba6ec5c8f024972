/*
 * Keeps at most one progress dialog: show() first removes an earlier one, and the destructor
 * removes whatever is left.
 */
#include "ui/ProgressWait.h"

namespace texmill {

ProgressWait::~ProgressWait() {
    hide();
}

void ProgressWait::show(const std::function<void()>& cancel) {
    hide();
    dialog_ = new QProgressDialog(QStringLiteral("Compressing the image to DXT5 ..."),
                                  QStringLiteral("Cancel"), 0, 0, owner_);
    dialog_->setObjectName(QStringLiteral("CompressorWait"));
    dialog_->setWindowTitle(QStringLiteral("Save compressed PTX"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    QObject::connect(dialog_, &QProgressDialog::canceled, dialog_, [cancel] { cancel(); });
    dialog_->show();
}

void ProgressWait::hide() {
    if (dialog_) {
        dialog_->hide();
        // Deferred, because hide() may be reached from the cancel callback while the dialog is
        // still emitting canceled; deleting it at once would destroy the sender.
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
}

}  // namespace texmill
