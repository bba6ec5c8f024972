#include "ui/FileBrowser.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

#include "ui/CommandRunner.h"
#include "util/CommandError.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

const QString kParentFolder = QStringLiteral("..");

// The names the file list shows for `folder`: regular files matching the
// mask in any letter case (QDir::Files leaves FIFOs and devices out), hidden
// ones excepted, sorted ignoring case.
QStringList listedFiles(const QString& folder) {
    static const QStringList mask = QDir::nameFiltersFromString(QStringLiteral("*.ptx;*.dds"));
    return QDir(folder).entryList(mask, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

[[noreturn]] void refuse(const QString& text) {
    throw CommandError(text.toStdString());
}

bool contains(const QString& root, const QString& folder) {
    if (root == QLatin1String("/")) {
        return true;
    }
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

}  // namespace

QStringList driveRoots(const QList<QStorageInfo>& volumes) {
    QStringList roots;
    for (const QStorageInfo& volume : volumes) {
        // Containers mount single files (resolv.conf, hosts) as volumes too.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir() &&
            !roots.contains(volume.rootPath())) {
            roots << volume.rootPath();
        }
    }
    if (roots.isEmpty()) {
        roots << QStringLiteral("/");
    }
    roots.sort();
    return roots;
}

FileBrowser::FileBrowser(QComboBox* drives, QListWidget* folders, QListWidget* files,
                         const CommandRunner& runner, QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files), runner_(runner) {
    drives_->addItems(driveRoots(QStorageInfo::mountedVolumes()));
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    runner_.run([this] { showFolder(QDir::currentPath()); });

    connect(drives_, &QComboBox::activated, this, [this](int index) {
        const QString root = drives_->itemText(index);
        runner_.run([&] { showFolder(root); });
        showVolumeOf(folder_);
    });
    connect(folders_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString target = QDir(folder_).absoluteFilePath(item->text());
        runner_.run([&] { showFolder(target); });
    });
    connect(files_, &QListWidget::itemSelectionChanged, this, &FileBrowser::onUserSelection);
}

void FileBrowser::showFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QFileInfo(clean).isDir()) {
        refuse(QStringLiteral("Folder not found - ") + clean);
    }
    if (!QDir::setCurrent(clean)) {
        refuse(QStringLiteral("Cannot enter folder ") + clean);
    }
    folder_ = clean;

    const QDir dir(folder_);
    QStringList entries =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    if (!dir.isRoot()) {
        entries.prepend(kParentFolder);
    }
    folders_->clear();
    folders_->addItems(entries);
    folders_->setToolTip(folder_);
    fillFiles({});
    showVolumeOf(folder_);
}

void FileBrowser::selectFile(const QString& path) {
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        refuse(QStringLiteral("Folder not found - ") + info.absolutePath());
    }
    // Refused unless the list of that folder would show it, so a refusal
    // leaves the browser where it was.
    if (!isRegularFile(QFile::encodeName(info.absoluteFilePath()).toStdString()) ||
        !listedFiles(info.absolutePath()).contains(info.fileName())) {
        refuse(QStringLiteral("Invalid file name - ") + path);
    }
    showFolder(info.absolutePath());
    const QList<QListWidgetItem*> found = files_->findItems(info.fileName(), Qt::MatchExactly);
    if (found.isEmpty()) {
        refuse(QStringLiteral("Invalid file name - ") + path);  // removed meanwhile
    }
    const QSignalBlocker blocker(files_);
    files_->setCurrentItem(found.first());
}

void FileBrowser::refreshFiles() {
    const QListWidgetItem* selected = files_->currentItem();
    fillFiles(selected && selected->isSelected() ? selected->text() : QString());
}

QString FileBrowser::selectedPath() const {
    const QList<QListWidgetItem*> selected = files_->selectedItems();
    return selected.isEmpty() ? QString()
                              : QDir(folder_).absoluteFilePath(selected.first()->text());
}

void FileBrowser::fillFiles(const QString& keepSelected) {
    const QSignalBlocker blocker(files_);
    files_->clear();
    files_->addItems(listedFiles(folder_));
    const QList<QListWidgetItem*> kept = keepSelected.isEmpty()
                                             ? QList<QListWidgetItem*>()
                                             : files_->findItems(keepSelected, Qt::MatchExactly);
    if (kept.isEmpty()) {
        // Without a current row the list would make its first row current on
        // the next focus-in, and the first arrow key would skip that file.
        files_->setCurrentIndex(QModelIndex());
    } else {
        files_->setCurrentItem(kept.first());
    }
}

void FileBrowser::showVolumeOf(const QString& folder) {
    int best = -1;
    for (int i = 0; i < drives_->count(); ++i) {
        const QString root = drives_->itemText(i);
        if (contains(root, folder) && (best < 0 || root.size() > drives_->itemText(best).size())) {
            best = i;
        }
    }
    const QSignalBlocker blocker(drives_);
    drives_->setCurrentIndex(best);
}

void FileBrowser::onUserSelection() {
    const QString path = selectedPath();
    if (!path.isEmpty()) {
        emit fileChosen(path);
    }
}

}  // namespace texmill
