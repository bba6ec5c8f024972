/*
 * Paints an image where its ZoomView places it and turns mouse input into pan and zoom calls on
 * that view. Painting and hover reports both take their geometry from the view, so they agree on
 * which pixel lies where. A new image, a resize or a wheel turn goes through viewChanged; a drag
 * only repaints and reports the pixel under the cursor.
 */
#include "ui/LoupeCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace texmill {

namespace {

const QColor kBackground(64, 64, 64);
const QColor kCheckerLight(204, 204, 204);
const QColor kCheckerDark(153, 153, 153);
constexpr int kCheckerCell = 8;

// One period of the checkerboard, tiled by the brush in screen pixels so
// that its cells keep their size at every zoom.
QPixmap checkerTile() {
    QPixmap tile(2 * kCheckerCell, 2 * kCheckerCell);
    tile.fill(kCheckerLight);
    QPainter painter(&tile);
    painter.fillRect(0, 0, kCheckerCell, kCheckerCell, kCheckerDark);
    painter.fillRect(kCheckerCell, kCheckerCell, kCheckerCell, kCheckerCell, kCheckerDark);
    return tile;
}

}  // namespace

LoupeCanvas::LoupeCanvas(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
    // Qt then does not clear the widget before painting, so paintEvent must fill the whole
    // rectangle itself, which it does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LoupeCanvas::setImage(const QImage& image, bool overChecker) {
    image_ = image;
    overChecker_ = overChecker;
    // A null image leaves the view's size as it was.
    if (!image.isNull()) {
        view_.setImageSize(image.size());
    }
    viewChanged();
}

void LoupeCanvas::setMarked(std::optional<QRect> area) {
    if (area != marked_) {
        marked_ = area;
        update();
    }
}

void LoupeCanvas::viewChanged() {
    update();
    // The cursor may rest while the picture moves beneath it, so the pixel is worked out again at
    // the last known position.
    reportHover(lastCursor_);
    emit zoomChanged();
}

void LoupeCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (image_.isNull()) {
        return;
    }
    const QRectF placed = view_.imageRect();
    const double scale = view_.scale();
    // Only the image pixels in sight are drawn: at 16x a whole 2048 image
    // would be scaled to 32768 pixels a side.
    const QRectF visible = placed.intersected(QRectF(rect()));
    if (visible.isEmpty()) {
        return;
    }
    // Rounds outwards to whole pixels. At scale 16 with the image starting at -40, sight begins at
    // 40 / 16 = 2.5, so pixel 2 is the first drawn and its target starts at -40 + 32 = -8, partly
    // cut off by the edge.
    const int left = static_cast<int>(std::floor((visible.left() - placed.left()) / scale));
    const int top = static_cast<int>(std::floor((visible.top() - placed.top()) / scale));
    const int right = std::min(
        image_.width(), static_cast<int>(std::ceil((visible.right() - placed.left()) / scale)));
    const int bottom = std::min(
        image_.height(), static_cast<int>(std::ceil((visible.bottom() - placed.top()) / scale)));
    const QRect source(left, top, right - left, bottom - top);
    const QRectF target(placed.left() + left * scale, placed.top() + top * scale,
                        source.width() * scale, source.height() * scale);
    if (overChecker_) {
        painter.fillRect(visible, QBrush(checkerTile()));
    }
    // No smooth transform: enlarged pixels stay squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image_, source);
    if (marked_) {
        const QRectF outline(placed.left() + marked_->x() * scale,
                             placed.top() + marked_->y() * scale, marked_->width() * scale,
                             marked_->height() * scale);
        painter.setPen(QPen(Qt::yellow, 1));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // -1.
        painter.drawRect(outline.adjusted(0, 0, -1, -1));
    }
}

void LoupeCanvas::resizeEvent(QResizeEvent*) {
    view_.setViewport(size());
    viewChanged();
}

void LoupeCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void LoupeCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (dragFrom_) {
        view_.panBy(event->position() - *dragFrom_);
        // Moved along with each event, so panBy gets only the distance since the last one.
        dragFrom_ = event->position();
        update();
    }
    reportHover(event->position());
}

void LoupeCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_.reset();
        unsetCursor();
    }
}

void LoupeCanvas::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    if (steps > 0) {
        view_.zoomIn(event->position());
    } else if (steps < 0) {
        view_.zoomOut(event->position());
    }
    // Must be set before viewChanged, which reports the pixel at this position.
    lastCursor_ = event->position();
    viewChanged();
    event->accept();
}

void LoupeCanvas::leaveEvent(QEvent*) {
    lastCursor_ = QPointF(-1, -1);
    emit hovered(std::nullopt);
}

void LoupeCanvas::reportHover(QPointF at) {
    lastCursor_ = at;
    // The view may still hold the size of an earlier image, so it is not asked when there is none.
    emit hovered(image_.isNull() ? std::nullopt : view_.pixelAt(at));
}

}  // namespace texmill
