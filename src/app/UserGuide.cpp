#include "app/UserGuide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace texmill {

QString userGuidePath() {
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("README.md"));
    if (QFileInfo(besideProgram).isFile()) {
        return besideProgram;
    }
    return QDir(QStringLiteral(TEXMILL_SOURCE_DIR)).filePath(QStringLiteral("README.md"));
}

}  // namespace texmill
