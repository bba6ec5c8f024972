// The window's wait indicator for the compressor: a modal progress box with
// a busy bar and a Cancel button, so the window keeps painting, takes no
// other command meanwhile, and the user can give up.
#pragma once

#include <QPointer>
#include <QProgressDialog>

#include "interchange/Compressor.h"

class QWidget;

namespace texmill {

class ProgressWait final : public WaitIndicator {
public:
    explicit ProgressWait(QWidget* owner) : owner_(owner) {}
    ~ProgressWait() override;

    void show(const std::function<void()>& cancel) override;
    void hide() override;

private:
    QWidget* owner_;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace texmill
