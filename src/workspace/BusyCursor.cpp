/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction; active_ keeps the two
 * calls paired.
 */
#include "workspace/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace texmill {

BusyCursor::BusyCursor() : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (active_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

BusyCursor::~BusyCursor() {
    if (active_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace texmill
