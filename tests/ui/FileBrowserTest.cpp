// The file browser: what the lists show, which selections open a file (only
// the user's), folder navigation and the current folder, the volume box.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include "FormFixture.h"
#include "ui/FileBrowser.h"
#include "workspace/FileNames.h"

namespace texmill::test {
namespace {

// Reads the captions in row order, so a comparison with a list checks both the content and the
// sorting.
QStringList itemsOf(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

// Resolves links, so that the process's current folder compares equal to the path the test used to
// get there. A missing path gives an empty string.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The folder list's entries as "level:name", with "*" after the current one.
QStringList entriesOf(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* entry = list->item(i);
        // The current entry is recognised by its address, not its text, because two folders on the
        // way down may have the same name.
        entries << QString::number(FileBrowser::levelOf(entry)) + ':' + entry->text() +
                       (entry == list->currentItem() ? "*" : "");
    }
    return entries;
}

// The entries from "/" down to `folder`, the last one current.
QStringList pathEntries(const QString& folder) {
    // For "/tmp/x" the result is "0:/", "1:tmp", "2:x*". Skipping empty parts drops the piece
    // before the leading slash, so for "/" no names remain and the star lands on the root entry.
    QStringList entries{"0:/"};
    const QStringList names = folder.split('/', Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i) {
        entries << QString::number(i + 1) + ':' + names[i];
    }
    entries.last() += '*';
    return entries;
}

// Fills the temporary folder with four files that belong in the list, a.ptx, B.PTX, c.Dds and
// g.dds, and with entries that resemble them but must stay out. Several tests rely on exactly
// these names and their order.
class FileBrowserTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        create({"a.ptx", "B.PTX", "c.Dds", "g.dds", "readme.txt", "notes.ptx.txt", ".h.ptx",
                "sub.ptx/", "sub.ptx/inner.dds", "Other/"});
        // A FIFO has a valid name, but opening it for reading can block until a writer appears. It
        // has to be kept out by its type, not by its extension.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.ptx")).constData(), 0600), 0);
        // Links count as what they point to: devices never show, a folder does.
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path("z.dds")).constData()), 0);
        // With no extension, this link is aimed at the folder list: it points to a device and must
        // not be taken for a folder.
        ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(path("null")).constData()), 0);
        // The target is relative and is resolved from the folder that contains the link, so it
        // leads to the Other folder created above.
        ASSERT_EQ(::symlink("Other", QFile::encodeName(path("linked")).constData()), 0);
    }

    void clickRow(QListWidget* list, int row) {
        // Item rectangles are in viewport coordinates, so the event goes to the viewport and not
        // to the list widget. The row has to be scrolled into view for its centre to be hit.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    // As a mouse sends it: a click, then the second press as a double click.
    void doubleClickRow(QListWidget* list, int row) {
        // The point is worked out once, before the first event. Entering a folder rebuilds the
        // list, so the row may stand for something else, or be gone, by the time the release is
        // sent.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(FileBrowserTest, ListsOnlyPtxAndDdsFilesInAnyCaseSortedIgnoringCase) {
    form->browser().showFolder(folder.path());
    EXPECT_EQ(itemsOf(form->FileListBox1), QStringList({"a.ptx", "B.PTX", "c.Dds", "g.dds"}));
    // The number of slashes in a path is the level of its last folder: "/tmp/x" has 2 and is at
    // level 2, so the folders inside it are at level 3.
    const QString level = QString::number(folder.path().count('/') + 1) + ':';
    // The entries null and pipe.ptx are absent, while linked appears because its target is a
    // folder. The folder sub.ptx belongs here despite its name, and is missing from the file list
    // above.
    EXPECT_EQ(entriesOf(form->DirectoryListBox1),
              pathEntries(folder.path()) +
                  QStringList({level + "linked", level + "Other", level + "sub.ptx"}));
    EXPECT_EQ(canonical(QDir::currentPath()), canonical(folder.path()));
    EXPECT_TRUE(form->opened.isEmpty());
}

TEST_F(FileBrowserTest, OnlyTheUsersSelectionOpensAFile) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QListWidget* list = form->FileListBox1;
    // The opened column is cumulative, because the form's record is not cleared between steps. A
    // step that must open nothing repeats the list of the step before.
    struct Step {
        const char* label;
        std::function<void()> act;
        QStringList opened;  // names opened so far
    };
    // The steps build on each other and cannot be reordered. The rows are a.ptx, B.PTX, c.Dds and
    // g.dds, numbered from 0: Down goes from row 0 to 1, the click to row 3, and Up back to row 2.
    const Step steps[] = {
        {"select from code", [&] { form->browser().selectFile(path("a.ptx")); }, {}},
        {"Down key", [&] { QTest::keyClick(list, Qt::Key_Down); }, {"B.PTX"}},
        {"click on another row", [&] { clickRow(list, 3); }, {"B.PTX", "g.dds"}},
        {"click on the selected row", [&] { clickRow(list, 3); }, {"B.PTX", "g.dds"}},
        {"Down at the last row", [&] { QTest::keyClick(list, Qt::Key_Down); }, {"B.PTX", "g.dds"}},
        {"Up key", [&] { QTest::keyClick(list, Qt::Key_Up); }, {"B.PTX", "g.dds", "c.Dds"}},
        {"re-read the list", [&] { form->browser().refreshFiles(); }, {"B.PTX", "g.dds", "c.Dds"}},
        {"select again from code",
         [&] { form->browser().selectFile(path("B.PTX")); },
         {"B.PTX", "g.dds", "c.Dds"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.act();
        QStringList expected;
        for (const QString& name : step.opened) {
            expected << path(name);
        }
        EXPECT_EQ(form->opened, expected);
    }
    // The last selection was made from code. It did move the selection, although it added nothing
    // to the opened files.
    EXPECT_EQ(form->browser().selectedPath(), path("B.PTX"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FileBrowserTest, FirstArrowKeyAfterEnteringAFolderOpensTheFirstFile) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->browser().showFolder(folder.path());
    // Keyboard focus alone must neither make a file current nor open one.
    form->FileListBox1->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(form->opened.isEmpty());
    // Had focus made a.ptx current, this key would have moved on to B.PTX. Opening a.ptx therefore
    // shows that no file was current before.
    QTest::keyClick(form->FileListBox1, Qt::Key_Down);
    EXPECT_EQ(form->opened, QStringList({path("a.ptx")}));
}

TEST_F(FileBrowserTest, ReReadingShowsNewFilesAndKeepsTheSelection) {
    form->browser().selectFile(path("c.Dds"));
    // One file is added and another removed behind the browser's back, so the list is out of date
    // until refreshFiles reads the folder again.
    create({"b2.ptx"});
    ASSERT_TRUE(QFile::remove(path("a.ptx")));
    form->browser().refreshFiles();
    // The files b2.ptx and B.PTX first differ after the letter, where the full stop sorts before
    // the digit 2, so B.PTX stays in front.
    EXPECT_EQ(itemsOf(form->FileListBox1), QStringList({"B.PTX", "b2.ptx", "c.Dds", "g.dds"}));
    EXPECT_EQ(form->browser().selectedPath(), path("c.Dds"));
    EXPECT_TRUE(form->opened.isEmpty());
}

TEST_F(FileBrowserTest, ANameThatIsNotUtf8IsListedAndOpensAsItsOwnBytes) {
    const std::string bytes = encodePath(folder.path()) + "/lat1_\xE9t\xE9.dds";
    const int fd = ::open(bytes.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->browser().showFolder(folder.path());
    // The listed name is looked up in decoded form, as the list shows it. indexOf gives -1 when it
    // is absent, which the next line catches before a click is aimed at a row that does not exist.
    const int row = int(itemsOf(form->FileListBox1).indexOf(decodePath("lat1_\xE9t\xE9.dds")));
    ASSERT_GE(row, 0) << "the file is not listed";
    clickRow(form->FileListBox1, row);
    ASSERT_EQ(form->opened.size(), 1);
    // The opened path is encoded again and compared byte by byte. A name that had lost its two
    // 0xE9 bytes on the way through the list would point to no file.
    EXPECT_EQ(encodePath(form->opened.front()), bytes);
    ::unlink(bytes.c_str());
}

TEST_F(FileBrowserTest, DoubleClickOrEnterOnAFolderEntersIt) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->browser().showFolder(folder.path());
    QListWidget* folders = form->DirectoryListBox1;

    doubleClickRow(folders, itemsOf(folders).indexOf("sub.ptx"));
    EXPECT_EQ(canonical(QDir::currentPath()), canonical(path("sub.ptx")));
    // The folder sub.ptx contains a file but no folders, so the list ends with the current folder
    // itself.
    EXPECT_EQ(entriesOf(folders), pathEntries(path("sub.ptx")));
    EXPECT_EQ(itemsOf(form->FileListBox1), QStringList({"inner.dds"}));

    // The entry above the current folder is its parent.
    doubleClickRow(folders, folders->count() - 2);
    EXPECT_EQ(canonical(QDir::currentPath()), canonical(folder.path()));

    // Making the row current is preparation for the key, since Return acts on the current entry.
    folders->setCurrentRow(itemsOf(folders).indexOf("Other"));
    QTest::keyClick(folders, Qt::Key_Return);
    EXPECT_EQ(canonical(QDir::currentPath()), canonical(path("Other")));
    EXPECT_TRUE(form->opened.isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FileBrowserTest, DeepInATreeTheListShowsTheWayFromTheRootAndGoesAnywhereOnIt) {
    create({"d1/d2/d3/d4/d5/d6/d7/d8/x/", "d1/d2/d3/d4/d5/d6/d7/d8/y/"});
    const QString deep = path("d1/d2/d3/d4/d5/d6/d7/d8");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->browser().showFolder(deep);
    QListWidget* folders = form->DirectoryListBox1;

    // The folders x and y are inside deep, so they are one level below it. The level is counted
    // from the slashes in the path, wherever the temporary folder happens to be.
    const QString below = QString::number(deep.count('/') + 1) + ':';
    EXPECT_EQ(entriesOf(folders), pathEntries(deep) + QStringList({below + "x", below + "y"}));
    // Each level one step further in, and the current folder in sight.
    for (int i = 1; i < folders->count(); ++i) {
        // Equal positions are allowed, because x and y are siblings, and because the step per
        // level shrinks to nothing when a deep path leaves too little width.
        EXPECT_GE(folders->visualItemRect(folders->item(i)).left(),
                  folders->visualItemRect(folders->item(i - 1)).left());
    }
    EXPECT_TRUE(
        folders->viewport()->rect().contains(folders->visualItemRect(folders->currentItem())));
    EXPECT_TRUE(form->opened.isEmpty());

    struct Step {
        const char* label;
        QString entry;  // the folder of the entry double-clicked
    };
    // Each step starts in the folder the step before entered, so its target must be listed from
    // there. From y the ancestors are still on the way to the root, and from d3 so is the root.
    const Step steps[] = {
        {"a sub-folder", deep + "/y"},
        {"an ancestor several levels up", path("d1/d2/d3")},
        {"the root", "/"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        int row = -1;
        for (int i = 0; i < folders->count(); ++i) {
            // The search goes by full path. A name alone could match folders at different levels.
            if (FileBrowser::folderOf(folders->item(i)) == step.entry) {
                row = i;
            }
        }
        ASSERT_GE(row, 0) << "no entry for " << step.entry.toStdString();
        // The double click is sent to the row's position in the viewport, so an entry scrolled out
        // of sight has to be brought in first.
        folders->scrollToItem(folders->item(row));
        doubleClickRow(folders, row);
        EXPECT_EQ(canonical(QDir::currentPath()), canonical(step.entry));
        EXPECT_EQ(form->browser().folder(), step.entry);
    }
    EXPECT_EQ(entriesOf(folders).first(), "0:/*");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(FolderIndent, StepsEightPixelsUnlessTheDeepestNameWouldLoseItsRoom) {
    struct Case {
        int level, deepest, width, indent;
    };
    // The step is the smaller of 8 pixels and (width - 96) / deepest, and the indent is level
    // times that step. At 40 levels in 150 pixels it is 54 / 40 = 1, so level 5 gets 5. A width of
    // 90 is below 96 and gives 0, and a deepest level of 0 must not be divided by.
    const Case cases[] = {
        {0, 3, 150, 0},  {1, 3, 150, 8},    {3, 3, 150, 24},
        {0, 0, 150, 0},  {12, 12, 150, 48},  // (150 - 96) / 12 = 4 per level
        {5, 40, 150, 5}, {1, 3, 90, 0},      // no room at all: no indentation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderIndent(c.level, c.deepest, c.width), c.indent)
            << c.level << " of " << c.deepest << " in " << c.width;
    }
}

TEST_F(FileBrowserTest, AFolderGoneSinceListingIsReportedAndNothingMoves) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->browser().showFolder(folder.path());
    const QStringList filesBefore = itemsOf(form->FileListBox1);
    // Removed after the list was read, so the entry for Other is still there to be double-clicked.
    ASSERT_TRUE(QDir(path("Other")).removeRecursively());

    doubleClickRow(form->DirectoryListBox1, itemsOf(form->DirectoryListBox1).indexOf("Other"));

    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].title, "Error");
    EXPECT_EQ(dialogs.errors()[0].text, "Folder not found - " + path("Other"));
    EXPECT_EQ(canonical(QDir::currentPath()), canonical(folder.path()));
    EXPECT_EQ(form->browser().folder(), folder.path());
    // The file list must survive the failed move, so the missing folder has to be noticed before
    // the lists are cleared.
    EXPECT_EQ(itemsOf(form->FileListBox1), filesBefore);
}

TEST_F(FileBrowserTest, RefusedSelectionsFromCodeChangeNothing) {
    // Starting in a folder other than that of the refused paths makes an unwanted move visible.
    // Nothing is selected here, so the selection has to stay empty as well.
    form->browser().showFolder(path("sub.ptx"));
    struct Refusal {
        const char* label;
        QString path;
        QString text;
    };
    // The last row fails on its folder and names that, not the file. In the other rows the folder
    // exists and the file is at fault, so even there the browser must check the file before it
    // moves.
    const Refusal refusals[] = {
        {"missing file", path("missing.ptx"), "Invalid file name - " + path("missing.ptx")},
        {"FIFO", path("pipe.ptx"), "Invalid file name - " + path("pipe.ptx")},
        {"link to a device", path("z.dds"), "Invalid file name - " + path("z.dds")},
        {"folder", path("Other"), "Invalid file name - " + path("Other")},
        {"name outside the mask", path("readme.txt"), "Invalid file name - " + path("readme.txt")},
        {"hidden file", path(".h.ptx"), "Invalid file name - " + path(".h.ptx")},
        {"missing folder", path("gone/x.ptx"), "Folder not found - " + path("gone")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        try {
            form->browser().selectFile(r.path);
            // Reached when selectFile returns normally, which would mean that the path was
            // accepted. An exception of another type is not caught here and fails the test by
            // itself.
            ADD_FAILURE() << "accepted";
        } catch (const CommandError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), r.text);
        }
        EXPECT_EQ(canonical(QDir::currentPath()), canonical(path("sub.ptx")));
        EXPECT_EQ(form->browser().selectedPath(), QString());
    }
}

TEST_F(FileBrowserTest, VolumeBoxShowsTheVolumeOfTheFolderShown) {
    form->browser().showFolder(folder.path());
    const QString root = form->DriveComboBox1->currentText();
    ASSERT_FALSE(root.isEmpty());
    // The slash added to both sides makes the match end at a folder name, so a volume at /home
    // does not match /homework. The root is tested apart, since "/" with a slash added would be
    // "//" and match nothing.
    EXPECT_TRUE(root == "/" || (folder.path() + "/").startsWith(root + "/")) << root.toStdString();
    EXPECT_EQ(root, QStorageInfo(folder.path()).rootPath());
}

TEST(DriveRoots, FallsBackToTheRootWhenNoVolumeIsUsable) {
    EXPECT_EQ(driveRoots({}), QStringList({"/"}));
    // A default-constructed QStorageInfo is not valid and has to be skipped. With none left, the
    // result is the root, so the volume box is not empty.
    EXPECT_EQ(driveRoots({QStorageInfo(), QStorageInfo()}), QStringList({"/"}));
    // The same volume given twice is listed once.
    EXPECT_EQ(driveRoots({QStorageInfo("/"), QStorageInfo("/")}), QStringList({"/"}));
}

}  // namespace
}  // namespace texmill::test
