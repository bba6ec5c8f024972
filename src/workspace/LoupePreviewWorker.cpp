#include "workspace/LoupePreviewWorker.h"

#include <QImage>
#include <QMetaObject>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

#include "workspace/ChannelImage.h"
#include "workspace/CompressedPreview.h"

namespace texmill {

namespace {

// How much the preview's threads give way to the window's.
constexpr int kWorkerNice = 10;

}  // namespace

LoupePreviewWorker::LoupePreviewWorker(LoupeModel& model, QObject* parent)
    : QObject(parent), model_(model) {}

LoupePreviewWorker::~LoupePreviewWorker() {
    // Posted results die with this object; the runs are joined below.
    for (std::jthread& run : runs_) {
        run.request_stop();
    }
}

void LoupePreviewWorker::cancel() {
    ++ticket_;
    for (std::jthread& run : runs_) {
        run.request_stop();
    }
    running_ = false;
}

bool LoupePreviewWorker::start() {
    const int ticket = ++ticket_;
    if (model_.pixels().empty()) {
        return false;
    }
    running_ = true;

    const LevelSides sides = model_.sides();
    runs_.emplace_back([this, ticket, sides, hasAlpha = model_.hasAlpha(),
                        channels = model_.channels(),
                        pixels = model_.pixels()](std::stop_token stop) {
        // The window comes first: this thread, and the encoding threads it
        // starts (which inherit it), run at a lower priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
        std::optional<CompressedPreview> preview;
        QImage rendered;
        QString failure;
        try {
            // Whole percents only, so the window gets a hundred updates at most.
            int shownPercent = -1;
            const dxt::CompressControl control{
                stop, [&](std::int64_t done, std::int64_t total) {
                    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
                    if (percent == shownPercent) {
                        return;
                    }
                    shownPercent = percent;
                    QMetaObject::invokeMethod(
                        this,
                        [this, ticket, percent] {
                            if (ticket == ticket_) {
                                emit progressed(percent);
                            }
                        },
                        Qt::QueuedConnection);
                }};
            preview = MakeCompressedPreview({sides.width, sides.height, pixels}, hasAlpha, control);
            // Drawn here, off the window's thread, in the view shown now.
            rendered = ChannelImage(preview->rgba, sides.width, sides.height, channels);
        } catch (const dxt::CompressCancelled&) {
            // Cancelled or superseded: nobody waits for this run.
            return;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, ticket, preview = std::move(preview), rendered, channels, failure]() mutable {
                if (ticket != ticket_) {
                    return;
                }
                running_ = false;
                if (preview) {
                    model_.setPreview(std::move(*preview), rendered, channels);
                    emit arrived();
                } else {
                    emit failed(failure);
                }
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace texmill
