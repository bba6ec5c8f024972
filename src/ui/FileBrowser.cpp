/*
 * Keeps the volume box, the folder list and the file list in step with one stored path, folder_.
 * Each move ends in showFolder, which checks and enters the folder before it stores the path and
 * refills the widgets from it. User actions arrive as Qt signals; volume picks and folder
 * activations run through the CommandRunner, because a refused move throws CommandError. Changes
 * made from code sit behind a QSignalBlocker, so only the user's own selection gets as far as
 * fileChosen. Folder entries carry their path, level and indentation as item data, which
 * FolderListDelegate reads when it draws them.
 */
#include "ui/FileBrowser.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

#include "ui/CommandRunner.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "workspace/FileNames.h"
#include "workspace/FolderListing.h"
#include "workspace/WorkingFolder.h"

namespace texmill {

namespace {

// What each folder-list entry carries besides its name.
constexpr int kFolderPathRole = Qt::UserRole;
constexpr int kFolderLevelRole = Qt::UserRole + 1;
constexpr int kFolderIndentRole = Qt::UserRole + 2;

constexpr int kIndentStep = 8;
// Width held back from the indentation so that the deepest entry still has room for its glyph and
// name.
constexpr int kNameRoom = 96;

[[noreturn]] void refuse(const QString& text) {
    throw CommandError(text.toStdString());
}

// "/", "/a", "/a/b" for "/a/b".
QStringList foldersFromRoot(const QString& folder) {
    // The root is put in by hand because SkipEmptyParts drops the empty piece before the first
    // slash; "/" itself therefore gives just one entry, and the result is never empty.
    QStringList path{QStringLiteral("/")};
    QString prefix;
    for (const QString& name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + name;
        path << prefix;
    }
    return path;
}

// "/a/b" gives "b". The root has nothing after its last slash and would come out empty, so it
// stands for itself.
QString nameOf(const QString& folder) {
    return folder == QLatin1String("/") ? folder : folder.mid(folder.lastIndexOf('/') + 1);
}

// The slash is added before comparing so that "/mnt/a" does not count as holding "/mnt/ab". The
// root is handled apart, since "/" plus a slash would match no clean path.
bool contains(const QString& root, const QString& folder) {
    if (root == QLatin1String("/")) {
        return true;
    }
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

}  // namespace

// With width 200 and deepest 20 the step is (200 - 96) / 20 = 5, so level 3 is indented by 15
// pixels. With deepest 4 the division gives 26, cut to 8. A list narrower than 96 pixels gives a
// negative value, raised to 0, so nothing is indented. A deepest level of 0 returns early and
// keeps the division from dividing by zero.
int folderIndent(int level, int deepest, int width) {
    if (deepest <= 0) {
        return 0;
    }
    const int step = std::clamp((width - kNameRoom) / deepest, 0, kIndentStep);
    return level * step;
}

// Only the left edge moves; the right edge stays, so the base class draws into a narrower
// rectangle and a long name is not pushed out of the row.
void FolderListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(option.rect.left() + index.data(kFolderIndentRole).toInt());
    RowHeightDelegate::paint(painter, shifted, index);
}

// Adds the same indentation that paint takes away, so the width reported covers the shifted entry.
QSize FolderListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QSize size = RowHeightDelegate::sizeHint(option, index);
    return {size.width() + index.data(kFolderIndentRole).toInt(), size.height()};
}

QStringList driveRoots(const QList<QStorageInfo>& volumes) {
    QStringList roots;
    for (const QStorageInfo& volume : volumes) {
        // Containers mount single files (resolv.conf, hosts) as volumes too.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir() &&
            !roots.contains(volume.rootPath())) {
            // A root mounted more than once is listed once, because the condition above looks it
            // up in what has been gathered so far.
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
    // Runs after the volume box is filled, because showFolder ends by picking one of its entries,
    // and before the connections below exist.
    runner_.run([this] { showFolder(currentFolder()); });

    connect(drives_, &QComboBox::activated, this, [this](int index) {
        const QString root = drives_->itemText(index);
        runner_.run([&] { showFolder(root); });
        // Sets the box from folder_ whatever became of the move: after a refusal folder_ still
        // names the old folder, while the box already shows the volume the user picked.
        showVolumeOf(folder_);
    });
    connect(folders_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The path is copied out first, because showFolder clears the list and so deletes `item`.
        const QString target = folderOf(item);
        runner_.run([&] { showFolder(target); });
    });
    connect(files_, &QListWidget::itemSelectionChanged, this, &FileBrowser::onUserSelection);
}

void FileBrowser::showFolder(const QString& folder) {
    // An absolute path without "..", doubled slashes or a trailing slash; foldersFromRoot, nameOf
    // and contains all compare and cut plain text and count on this form.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!isFolder(clean)) {
        refuse(QStringLiteral("Folder not found - ") + clean);
    }
    if (!enterFolder(clean)) {
        refuse(QStringLiteral("Cannot enter folder ") + clean);
    }
    // Nothing has been changed in the browser up to here, so both refusals above leave folder_ and
    // the lists alone.
    folder_ = clean;
    fillFolders();
    fillFiles({});
    showVolumeOf(folder_);
}

QString FileBrowser::folderOf(const QListWidgetItem* entry) {
    return entry->data(kFolderPathRole).toString();
}

int FileBrowser::levelOf(const QListWidgetItem* entry) {
    return entry->data(kFolderLevelRole).toInt();
}

void FileBrowser::fillFolders() {
    const QStringList path = foldersFromRoot(folder_);
    const QStringList subfolders = listFolder(folder_).folders;
    // The path fills levels 0 to size - 1 and sub-folders sit at level size. For "/a/b" the path
    // has 3 entries, so the deepest level is 3 with sub-folders and 2 without.
    const int deepest = int(path.size()) - (subfolders.isEmpty() ? 1 : 0);
    // The list's inner width less a scroll bar, whether or not one shows:
    // known before the list is first laid out.
    const int width = folders_->contentsRect().width() -
                      folders_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QIcon open = folders_->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = folders_->style()->standardIcon(QStyle::SP_DirClosedIcon);

    const QSignalBlocker blocker(folders_);
    folders_->clear();
    const auto add = [&](const QString& folder, int level, const QIcon& glyph) {
        auto* entry = new QListWidgetItem(glyph, nameOf(folder), folders_);
        entry->setData(kFolderPathRole, folder);
        entry->setData(kFolderLevelRole, level);
        entry->setData(kFolderIndentRole, folderIndent(level, deepest, width));
        entry->setToolTip(folder);
        return entry;
    };
    // Ends up as the last path entry, which is the current folder; it cannot stay null, as the
    // path holds at least "/".
    QListWidgetItem* current = nullptr;
    for (int level = 0; level < path.size(); ++level) {
        current = add(path[level], level, open);
    }
    // Empty for the root, so that its children become "/usr" and not "//usr".
    const QString base = folder_ == QLatin1String("/") ? QString() : folder_;
    for (const QString& name : subfolders) {
        add(base + QLatin1Char('/') + name, int(path.size()), closed);
    }
    folders_->setToolTip(folder_);
    folders_->setCurrentItem(current);
    // Centred, so a deep folder shows some of the way up and its sub-folders.
    folders_->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

void FileBrowser::selectFile(const QString& path) {
    const QFileInfo info(path);
    if (!isFolder(info.absolutePath())) {
        refuse(QStringLiteral("Folder not found - ") + info.absolutePath());
    }
    // Refused unless the list of that folder would show it, so a refusal
    // leaves the browser where it was.
    if (!isRegularFile(encodePath(info.absoluteFilePath())) ||
        !listFolder(info.absolutePath()).files.contains(info.fileName())) {
        refuse(QStringLiteral("Invalid file name - ") + path);
    }
    showFolder(info.absolutePath());
    const QList<QListWidgetItem*> found = files_->findItems(info.fileName(), Qt::MatchExactly);
    if (found.isEmpty()) {
        refuse(QStringLiteral("Invalid file name - ") + path);  // removed meanwhile
    }
    // Keeps onUserSelection from reporting a file that code has selected.
    const QSignalBlocker blocker(files_);
    files_->setCurrentItem(found.first());
}

void FileBrowser::refreshFiles() {
    const QListWidgetItem* selected = files_->currentItem();
    // Current and selected are separate states in Qt: a current row that is not selected counts as
    // no selection. The name is copied before fillFiles clears the list and deletes the item.
    fillFiles(selected && selected->isSelected() ? selected->text() : QString());
}

void FileBrowser::refreshFilesUnselected() {
    fillFiles({});
}

void FileBrowser::refreshFilesKeepingRow() {
    const QListWidgetItem* selected = files_->currentItem();
    // The row number outlives the refill, the item does not. If the file at row 3 is gone, the one
    // that followed it now has row 3 and is selected; if the last row is gone, the number is past
    // the end and nothing is.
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
    files_->addItems(listFolder(folder_).files);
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
        // The longest matching root wins: for "/home/x" both "/" and "/home" match, and "/home" is
        // taken. When none matches, best stays -1 and the box shows no volume.
        if (contains(root, folder) && (best < 0 || root.size() > drives_->itemText(best).size())) {
            best = i;
        }
    }
    const QSignalBlocker blocker(drives_);
    drives_->setCurrentIndex(best);
}

void FileBrowser::onUserSelection() {
    const QString path = selectedPath();
    // The list also signals when its selection is cleared; the path is then empty and nothing is
    // reported.
    if (!path.isEmpty()) {
        emit fileChosen(path);
    }
}

}  // namespace texmill
