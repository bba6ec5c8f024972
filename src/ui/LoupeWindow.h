// The loupe: one texture looked at closely, in a window of its own
// beside the main window. It shows the picture at any zoom, every level of
// the file, the channels one by one or the alpha over a checkerboard, the
// pixel under the cursor with its block, and on request what our compressor
// would make of the level. The compression runs on a worker thread, so the
// window stays responsive; a run that is cancelled or superseded (another
// level, another toggle) has its result dropped. The window keeps its size
// and zoom for the next time.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "codecs/LevelSource.h"
#include "workspace/LoupeModel.h"
#include "workspace/ZoomView.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace texmill {

class LoupeCanvas;

class LoupeWindow : public QWidget {
    Q_OBJECT

public:
    LoupeWindow(std::unique_ptr<LevelSource> levels, const QString& name,
                QWidget* parent = nullptr);
    ~LoupeWindow() override;

    LoupeModel& model() { return model_; }
    LoupeCanvas* canvas() const { return canvas_; }

    void setZoom(ZoomStep step);
    void setChannels(Channels channels);
    void showLevel(int level);
    // Starts or drops the compressed preview of the level shown.
    void setCompressedPreview(bool on);
    void cancelPreview();
    // True while a compression runs for the level shown.
    bool previewRunning() const { return previewRunning_; }

    QComboBox* ZoomBox = nullptr;
    QComboBox* ChannelBox = nullptr;
    QPushButton* PreviewButton = nullptr;
    QProgressBar* PreviewProgress = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* LevelLabel = nullptr;
    QLabel* PixelLabel = nullptr;
    QLabel* PreviewLabel = nullptr;
    QLabel* KeysLabel = nullptr;

signals:
    // A compressed preview arrived and is shown, or failed.
    void previewFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshImage();
    void showPixel(std::optional<QPoint> pixel);
    void startPreview();
    void previewProgressed(int ticket, int percent);
    void previewArrived(int ticket, std::optional<CompressedPreview> preview,
                        const QImage& rendered, Channels renderedAs, const QString& failure);
    void saveSettings() const;
    void restoreSettings();

    LoupeModel model_;
    LoupeCanvas* canvas_ = nullptr;
    // Each run carries the ticket it started with; only the latest counts.
    int previewTicket_ = 0;
    bool previewRunning_ = false;
    std::vector<std::jthread> workers_;
};

}  // namespace texmill
