#include "ui/FileBrowser.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <cerrno>
#include <string>

#include "ui/CommandRunner.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

const QString kParentFolder = QStringLiteral("..");

struct FolderEntries {
    QStringList folders;
    QStringList files;
};

bool hasTextureExtension(const QString& name) {
    return name.endsWith(QLatin1String(".ptx"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".dds"), Qt::CaseInsensitive);
}

void sortIgnoringCase(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

// What the lists show for `folder`: its sub-folders, and the regular files
// named *.ptx or *.dds in any letter case (FIFOs and devices never), hidden
// ones excepted, each sorted ignoring case. Names are read as bytes, so a
// name that is not UTF-8 is listed and can be opened again.
FolderEntries listFolder(const QString& folder) {
    FolderEntries entries;
    const std::string base = encodePath(folder);
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) {
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.') {
            continue;
        }
        struct stat info {};
        if (::stat((base + "/" + name).c_str(), &info) != 0) {
            continue;
        }
        const QString shown = decodePath(name);
        if (S_ISDIR(info.st_mode)) {
            entries.folders << shown;
        } else if (S_ISREG(info.st_mode) && hasTextureExtension(shown)) {
            entries.files << shown;
        }
    }
    ::closedir(dir);
    sortIgnoringCase(entries.folders);
    sortIgnoringCase(entries.files);
    return entries;
}

QStringList listedFiles(const QString& folder) {
    return listFolder(folder).files;
}

bool isFolder(const QString& path) {
    struct stat info {};
    return ::stat(encodePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString currentFolder() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return QStringLiteral("/");
        }
        buffer.resize(buffer.size() * 2);
    }
    return decodePath(buffer.c_str());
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
    runner_.run([this] { showFolder(currentFolder()); });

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
    if (!isFolder(clean)) {
        refuse(QStringLiteral("Folder not found - ") + clean);
    }
    if (::chdir(encodePath(clean).c_str()) != 0) {
        refuse(QStringLiteral("Cannot enter folder ") + clean);
    }
    folder_ = clean;

    QStringList entries = listFolder(folder_).folders;
    if (clean != QLatin1String("/")) {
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
    if (!isFolder(info.absolutePath())) {
        refuse(QStringLiteral("Folder not found - ") + info.absolutePath());
    }
    // Refused unless the list of that folder would show it, so a refusal
    // leaves the browser where it was.
    if (!isRegularFile(encodePath(info.absoluteFilePath())) ||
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

void FileBrowser::refreshFilesUnselected() {
    fillFiles({});
}

void FileBrowser::refreshFilesKeepingRow() {
    const QListWidgetItem* selected = files_->currentItem();
    const int row = selected && selected->isSelected() ? files_->row(selected) : -1;
    fillFiles({});
    if (row < 0 || row >= files_->count()) {
        return;
    }
    const QSignalBlocker blocker(files_);
    QListWidgetItem* item = files_->item(row);
    files_->setCurrentItem(item);
    files_->scrollToItem(item, QAbstractItemView::PositionAtTop);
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
