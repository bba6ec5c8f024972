// The window's file browser: a volume box, a folder list and a file list that
// follow each other. The folder shown is always the process's current folder,
// so file dialogs open where the user is browsing. The file list shows the
// files named *.ptx or *.dds in any letter case, sorted ignoring case; FIFOs,
// devices and hidden files are never listed. Only a selection the user makes
// (mouse or keys) is reported; lists filled or selected from code stay silent.
#pragma once

#include <QList>
#include <QObject>
#include <QStorageInfo>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;

namespace texmill {

class CommandRunner;

class FileBrowser : public QObject {
    Q_OBJECT

public:
    // The three lists belong to the window; the browser fills them and shows
    // the current folder. Navigation the user starts runs through `runner`.
    FileBrowser(QComboBox* drives, QListWidget* folders, QListWidget* files,
                const CommandRunner& runner, QObject* parent = nullptr);

    // Shows `folder` and makes it the current folder. Throws CommandError
    // when it does not exist or cannot be entered; nothing changes then.
    void showFolder(const QString& folder);
    // Moves to the folder of `path` and selects the file there without
    // reporting it. A missing folder, or a file that is missing or not a
    // regular file, throws CommandError ("Invalid file name - " + path for
    // the file) and changes nothing.
    void selectFile(const QString& path);
    // Reads the file list again, keeping the selected file selected when it
    // is still there; reports nothing.
    void refreshFiles();
    // Reads the file list again with nothing selected; reports nothing.
    void refreshFilesUnselected();
    // Reads the file list again and selects the entry at the position that
    // was selected, whatever file is there now, making it the first visible
    // row; reports nothing. With no selection before, none after.
    void refreshFilesKeepingRow();

    QString folder() const { return folder_; }
    // Absolute path of the selected file; empty when none is selected.
    QString selectedPath() const;

signals:
    // The user selected another file in the list.
    void fileChosen(const QString& path);

private:
    void fillFiles(const QString& keepSelected);
    void showVolumeOf(const QString& folder);
    void onUserSelection();

    QComboBox* drives_;
    QListWidget* folders_;
    QListWidget* files_;
    const CommandRunner& runner_;
    QString folder_;
};

// Root paths of the volumes to offer, sorted; "/" when none is usable.
QStringList driveRoots(const QList<QStorageInfo>& volumes);

}  // namespace texmill
