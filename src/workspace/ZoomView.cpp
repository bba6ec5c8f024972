/*
 * Maps between view and image coordinates for a picture that is zoomed in steps and panned. The
 * state is the two sizes, the step and origin_, the view position of the image's top left corner;
 * a view point is origin_ plus the image point times scale(). The methods that change any of these
 * finish in clampOrigin, which keeps the image centred or covering the view.
 */
#include "workspace/ZoomView.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace texmill {

namespace {

// Must stay in ascending order: zoomIn takes the first larger entry and zoomOut the last smaller
// one.
constexpr std::array kFixedSteps = {ZoomStep::X1, ZoomStep::X2, ZoomStep::X4, ZoomStep::X8,
                                    ZoomStep::X16};
// Scales closer than this are the same zoom.
constexpr double kSameScale = 1e-9;

}  // namespace

void ZoomView::setViewport(QSize viewport) {
    const QPointF centre = QRectF(QPointF(), viewport_).center();
    // Found before viewport_ changes, because under Fit the scale depends on the viewport. The
    // same image point is then put back at the new centre.
    const QPointF imagePoint = (centre - origin_) / scale();
    viewport_ = viewport.expandedTo(QSize(1, 1));
    origin_ = QRectF(QPointF(), viewport_).center() - imagePoint * scale();
    clampOrigin();
}

void ZoomView::setImageSize(QSize image) {
    // At least 1 x 1, since fitScale divides by both sides.
    image_ = image.expandedTo(QSize(1, 1));
    clampOrigin();
}

double ZoomView::fitScale() const {
    // The tighter axis decides, so the whole image shows: 512 x 256 in a 256 x 256 view gives
    // min(0.5, 1) = 0.5.
    return std::min(static_cast<double>(viewport_.width()) / image_.width(),
                    static_cast<double>(viewport_.height()) / image_.height());
}

double ZoomView::scaleOf(ZoomStep step) const {
    switch (step) {
        case ZoomStep::Fit:
            return fitScale();
        case ZoomStep::X1:
            return 1;
        case ZoomStep::X2:
            return 2;
        case ZoomStep::X4:
            return 4;
        case ZoomStep::X8:
            return 8;
        case ZoomStep::X16:
            return 16;
    }
    return 1;
}

double ZoomView::scale() const {
    return scaleOf(step_);
}

// Keeps the image point under `anchor` in place. With origin 0 and anchor 100, going from 1x to 2x
// gives 100 - 100 * 2 = -100; clampOrigin may still shift it near an edge.
void ZoomView::setStep(ZoomStep step, QPointF anchor) {
    const QPointF imagePoint = (anchor - origin_) / scale();
    step_ = step;
    origin_ = anchor - imagePoint * scale();
    clampOrigin();
}

void ZoomView::zoomIn(QPointF anchor) {
    std::optional<ZoomStep> larger;
    for (ZoomStep step : kFixedSteps) {
        if (!larger && scaleOf(step) > scale() + kSameScale) {
            larger = step;
        }
    }
    // Fit lies between two fixed zooms, or beyond 16x for a tiny image.
    if (fitScale() > scale() + kSameScale && (!larger || fitScale() < scaleOf(*larger))) {
        larger = ZoomStep::Fit;
    }
    if (larger) {
        setStep(*larger, anchor);
    }
}

void ZoomView::zoomOut(QPointF anchor) {
    // The loop keeps overwriting, so the largest fixed zoom below the current scale remains.
    std::optional<ZoomStep> smaller;
    for (ZoomStep step : kFixedSteps) {
        if (scaleOf(step) < scale() - kSameScale) {
            smaller = step;
        }
    }
    // Below the smallest fixed zoom that is still smaller lies fit, when it
    // is smaller still; from 1:1 a large image zooms out to fit.
    if (fitScale() < scale() - kSameScale && (!smaller || fitScale() > scaleOf(*smaller))) {
        smaller = ZoomStep::Fit;
    }
    if (smaller) {
        setStep(*smaller, anchor);
    }
}

void ZoomView::panBy(QPointF delta) {
    origin_ += delta;
    clampOrigin();
}

// An axis that fits is centred. A larger one may move only until its edge meets the view's: 500 in
// a view of 300 allows origins from -200 to 0. The first case also ensures that the lower bound
// given to std::clamp is not above 0.
void ZoomView::clampOrigin() {
    const double s = scale();
    const auto clampAxis = [](double origin, double view, double extent) {
        if (extent <= view) {
            return (view - extent) / 2;
        }
        return std::clamp(origin, view - extent, 0.0);
    };
    origin_.setX(clampAxis(origin_.x(), viewport_.width(), image_.width() * s));
    origin_.setY(clampAxis(origin_.y(), viewport_.height(), image_.height() * s));
}

QRectF ZoomView::imageRect() const {
    return {origin_, QSizeF(image_) * scale()};
}

std::optional<QPoint> ZoomView::pixelAt(QPointF viewPoint) const {
    const QPointF at = (viewPoint - origin_) / scale();
    // Floor rather than a plain cast, which would turn -0.5 into 0 and report a pixel just outside
    // the image.
    const int x = static_cast<int>(std::floor(at.x()));
    const int y = static_cast<int>(std::floor(at.y()));
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) {
        return std::nullopt;
    }
    return QPoint(x, y);
}

const char* ZoomName(ZoomStep step) {
    switch (step) {
        case ZoomStep::Fit:
            return "Fit";
        case ZoomStep::X1:
            return "1:1";
        case ZoomStep::X2:
            return "2x";
        case ZoomStep::X4:
            return "4x";
        case ZoomStep::X8:
            return "8x";
        case ZoomStep::X16:
            return "16x";
    }
    return "";
}

}  // namespace texmill
