#include "support/ProcessState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace texmill::test {

bool IsRunning(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The state follows the command name, which is in parentheses and may
    // hold any character, so it is found from the last ')'.
    const QByteArray fields = stat.readAll();
    const qsizetype close = fields.lastIndexOf(')');
    return close >= 0 && close + 2 < fields.size() && fields.at(close + 2) != 'Z' &&
           fields.at(close + 2) != 'X';
}

bool EndsSoon(pid_t pid) {
    QElapsedTimer waited;
    waited.start();
    while (IsRunning(pid) && waited.elapsed() < 5000) {
        QThread::msleep(10);
    }
    return !IsRunning(pid);
}

}  // namespace texmill::test
