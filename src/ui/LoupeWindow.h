// The loupe: one texture looked at closely, in a window of its own
// beside the main window. It shows the picture at any zoom, every level of
// the file, the channels one by one or the alpha over a checkerboard, the
// pixel under the cursor with its block, and on request what our compressor
// would make of the level. The compression runs on the preview worker, so
// the window stays responsive; a run that is cancelled or superseded
// (another level, another toggle) has its result dropped. The window keeps
// its size and zoom for the next time.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "codecs/LevelSource.h"
#include "workspace/LoupeModel.h"
#include "workspace/LoupePreviewWorker.h"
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

    LoupeModel& model() { return model_; }
    LoupeCanvas* canvas() const { return canvas_; }

    void setZoom(ZoomStep step);
    void setChannels(Channels channels);
    void showLevel(int level);
    // The same texture read again (its file changed): the level, channels,
    // zoom and place stay, as far as the new chain has them.
    void replaceLevels(std::unique_ptr<LevelSource> levels, const QString& name);
    // Starts or drops the compressed preview of the level shown.
    void setCompressedPreview(bool on);
    void cancelPreview();
    // True while a compression runs for the level shown.
    bool previewRunning() const { return previews_.running(); }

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
    void previewEnded();
    void saveSettings() const;
    void restoreSettings();

    LoupeModel model_;
    LoupePreviewWorker previews_{model_};
    LoupeCanvas* canvas_ = nullptr;
};

}  // namespace texmill
