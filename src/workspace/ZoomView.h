// Where an image lies in the loupe's view: its zoom (fit, or a whole
// number of screen pixels per image pixel) and its offset. Fit scales the
// whole image into the view and centres it; at a fixed zoom the image is
// centred along a side where it is smaller than the view and otherwise
// kept covering the view, so panning never drags it out of sight. Zooming
// about a point keeps the image point under it in place.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <optional>

namespace texmill {

enum class ZoomStep { Fit, X1, X2, X4, X8, X16 };

class ZoomView {
public:
    void setViewport(QSize viewport);
    void setImageSize(QSize image);

    ZoomStep step() const { return step_; }
    // Screen pixels per image pixel.
    double scale() const;
    // Changes the zoom keeping the image point under `anchor` (view
    // coordinates) where it is.
    void setStep(ZoomStep step, QPointF anchor);
    void setStep(ZoomStep step) { setStep(step, QRectF(QPointF(), viewport_).center()); }
    // The next larger or smaller zoom, by scale; fit counts with its own
    // scale. At either end nothing changes.
    void zoomIn(QPointF anchor);
    void zoomOut(QPointF anchor);
    // Moves the image by `delta` view pixels, within the limits above.
    void panBy(QPointF delta);

    // The image's rectangle in view coordinates.
    QRectF imageRect() const;
    // The image pixel under a view point, or none outside the image.
    std::optional<QPoint> pixelAt(QPointF viewPoint) const;

private:
    double fitScale() const;
    double scaleOf(ZoomStep step) const;
    void clampOrigin();

    QSize viewport_{1, 1};
    QSize image_{1, 1};
    ZoomStep step_ = ZoomStep::Fit;
    QPointF origin_;
};

// "Fit", "1:1", "2x" ... as the window names them.
const char* ZoomName(ZoomStep step);

}  // namespace texmill
