/*
 * Lists three possible README.md paths, built from the program's folder and two build-time macros,
 * and returns the first that exists as a file.
 */
#include "app/UserGuide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace texmill {

QStringList userGuideCandidates(const QString& programFolder) {
    const QDir program(programFolder);
    const QString name = QStringLiteral("README.md");
    return {
        program.filePath(name),
        QDir::cleanPath(program.filePath(QStringLiteral(TEXMILL_GUIDE_FROM_BIN "/") + name)),
        QDir(QStringLiteral(TEXMILL_SOURCE_DIR)).filePath(name),
    };
}

QString userGuidePath() {
    const QStringList candidates = userGuideCandidates(QCoreApplication::applicationDirPath());
    for (const QString& candidate : candidates) {
        // A folder named README.md does not count.
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    // The list has three entries whatever the folder, so last() is valid.
    return candidates.last();
}

}  // namespace texmill
