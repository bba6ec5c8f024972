// The open file read again after another program changed it. The open
// command does the reading, so a reload shows exactly what opening the file
// shows; only its failures are told differently, in the status bar, since
// nobody asked for this read and a box for every save of a half-done edit
// would stand in the way. The loupe, when open, follows with the new
// levels.
#include <QFileInfo>
#include <QStatusBar>
#include <QTime>
#include <exception>

#include "ui/FileFollower.h"
#include "ui/LoupeWindow.h"
#include "ui/TForm1.h"
#include "workspace/FileNames.h"
#include "workspace/LoupeModel.h"
#include "workspace/TextureWorkspace.h"

namespace texmill {

void TForm1::ReloadOpenFile() {
    if (!openedFile_) {
        return;
    }
    const QString path = decodePath(*openedFile_);
    const QString name = QFileInfo(path).fileName();
    try {
        OpenFile(path);
        if (loupe_) {
            loupe_->replaceLevels(OpenShownLevels(openedFile_, workspace_), workspace_.TextureName);
        }
    } catch (const std::exception& error) {
        statusBar()->showMessage(
            QStringLiteral("%1 changed on disk but cannot be read: %2; the picture stays")
                .arg(name, QString::fromUtf8(error.what())));
        return;
    }
    statusBar()->showMessage(
        QStringLiteral("%1 reloaded at %2")
            .arg(name, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

}  // namespace texmill
