// The loupe's picture: the image at its zoom, enlarged pixels drawn as
// sharp squares (never smoothed), optionally over a checkerboard that shows
// through transparent pixels. Dragging with the left button pans; the wheel
// zooms about the cursor. It reports the image pixel under the cursor.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

#include "workspace/ZoomView.h"

namespace texmill {

class LoupeCanvas : public QWidget {
    Q_OBJECT

public:
    explicit LoupeCanvas(QWidget* parent = nullptr);

    // A null image shows nothing but the background.
    void setImage(const QImage& image, bool overChecker);
    ZoomView& view() { return view_; }
    // Outlines an area of image pixels (the block under the cursor); none
    // for no outline.
    void setMarked(std::optional<QRect> area);
    // After the view was changed from outside.
    void viewChanged();

signals:
    // The pixel under the cursor, or none when it left the image.
    void hovered(std::optional<QPoint> pixel);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void reportHover(QPointF at);

    ZoomView view_;
    QImage image_;
    bool overChecker_ = false;
    std::optional<QRect> marked_;
    std::optional<QPointF> dragFrom_;
    QPointF lastCursor_;
};

}  // namespace texmill
