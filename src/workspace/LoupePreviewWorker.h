// The loupe's compressed previews, made off the window's thread so the
// window stays responsive. Each run takes its own copy of the level shown,
// so the window may change level or close while it runs, and runs at a
// lower priority than the window. Only the latest run counts: one that was
// superseded by another start, or cancelled, has its result dropped; a
// cancelled one also stops at the compressor's next block row, while a
// superseded one finishes unseen. Results reach the owner's thread through
// signals, the preview itself already handed to the model.
#pragma once

#include <QObject>
#include <QString>
#include <thread>
#include <vector>

#include "workspace/LoupeModel.h"

namespace texmill {

class LoupePreviewWorker : public QObject {
    Q_OBJECT

public:
    // Compresses the level `model` shows and gives `model` the preview.
    explicit LoupePreviewWorker(LoupeModel& model, QObject* parent = nullptr);
    // Asks every run still going to stop and waits for it; none delivers.
    ~LoupePreviewWorker() override;

    // Starts a run for the level shown, superseding the latest one. False,
    // with nothing started, when the level could not be read.
    bool start();
    // Stops every run; none delivers.
    void cancel();
    // True from a start until the run's result arrives or it is cancelled.
    bool running() const { return running_; }

signals:
    // How far the latest run is, in whole percents.
    void progressed(int percent);
    // The latest run's preview is now the model's, drawn in the view the
    // run started in.
    void arrived();
    // The latest run failed; `reason` is the compressor's or reader's text.
    void failed(const QString& reason);

private:
    LoupeModel& model_;
    // Each run carries the ticket it started with; only the latest counts.
    int ticket_ = 0;
    bool running_ = false;
    std::vector<std::jthread> runs_;
};

}  // namespace texmill
