/*
 * Commands draw into an off-screen image and mark the changed area for repainting; paintEvent
 * later copies just the exposed part to the screen. Mouse input is passed on as signals and not
 * acted on here.
 */
#include "ui/PreviewCanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace texmill {

PreviewCanvas::PreviewCanvas(QWidget* parent)
    : QWidget(parent), canvas_(kSide, kSide, QImage::Format_ARGB32_Premultiplied) {
    canvas_.fill(Qt::transparent);
    setFixedSize(kSide, kSide);
}

void PreviewCanvas::fillRect(const QRect& area, const QColor& colour) {
    QPainter painter(&canvas_);
    // Replaces the pixels, alpha included; the default mode would blend a translucent colour with
    // what was drawn before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, colour);
    update(area);
}

void PreviewCanvas::stretchDraw(const QRect& area, const QImage& bitmap) {
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area, bitmap);
    update(area);
}

void PreviewCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), canvas_, event->rect());
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->button(), event->globalPosition().toPoint());
}

void PreviewCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
}

}  // namespace texmill
