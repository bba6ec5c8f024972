// Files dropped on the window: one PTX or DDS file is opened as a click in
// the file list opens it (the browser moves to its folder and selects it,
// then it opens); anything else is refused with a message and changes
// nothing. The drop is driven with the events a drag delivers.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>

#include "FormFixture.h"
#include "codecs/TextureBuilder.h"
#include "ui/FileBrowser.h"
#include "workspace/FileNames.h"

namespace texmill::test {
namespace {

QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

QUrl fileUrl(const std::string& bytes) {
    return QUrl::fromEncoded(
        "file://" + QByteArray(bytes.data(), qsizetype(bytes.size())).toPercentEncoding("/"));
}

// Drags `mime` over the window and drops it; true when the window took the
// drag. The drop is handled once the event loop runs.
bool dragAndDrop(QWidget* window, const QMimeData& mime) {
    const QPoint at(350, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

class DropTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        create({"start/", "maps/", "maps/stone.ptx", "maps/SKY.DDS", "maps/notes.txt",
                "maps/.hidden.ptx"});
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path("maps/z.dds")).constData()), 0);
        form->browser().showFolder(path("start"));
    }

    // Drops `urls` and checks that the window took the drag.
    void drop(const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        EXPECT_TRUE(dragAndDrop(form.get(), mime));
    }
};

TEST_F(DropTest, OnePtxOrDdsFileMovesTheBrowserSelectsItAndOpensIt) {
    for (const char* name : {"maps/stone.ptx", "maps/SKY.DDS"}) {
        SCOPED_TRACE(name);
        form->opened.clear();
        form->browser().showFolder(path("start"));
        drop({QUrl::fromLocalFile(path(name))});
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(form->opened, QStringList({path(name)}));
        EXPECT_EQ(form->browser().folder(), path("maps"));
        EXPECT_EQ(canonical(QDir::currentPath()), canonical(path("maps")));
        EXPECT_EQ(form->browser().selectedPath(), path(name));
    }
}

TEST_F(DropTest, ANameThatIsNotUtf8ArrivesAsItsOwnBytes) {
    const std::string bytes = encodePath(path("maps")) + "/\xE9t\xE9.dds";
    const int fd = ::open(bytes.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    drop({fileUrl(bytes)});
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    ASSERT_EQ(form->opened.size(), 1);
    EXPECT_EQ(encodePath(form->opened.front()), bytes);
}

TEST_F(DropTest, AnythingElseIsRefusedWithAMessageAndNothingMoves) {
    struct Refusal {
        const char* label;
        QList<QUrl> urls;
        QString text;
    };
    const Refusal refusals[] = {
        {"another kind of file",
         {QUrl::fromLocalFile(path("maps/notes.txt"))},
         "Not a PTX or DDS file - " + path("maps/notes.txt")},
        {"a folder",
         {QUrl::fromLocalFile(path("maps"))},
         "Not a PTX or DDS file - " + path("maps")},
        {"two files",
         {QUrl::fromLocalFile(path("maps/stone.ptx")), QUrl::fromLocalFile(path("maps/SKY.DDS"))},
         "Drop one PTX or DDS file at a time"},
        {"a web link",
         {QUrl("https://example.org/stone.ptx")},
         "Only files on this computer can be opened - https://example.org/stone.ptx"},
        {"a missing file",
         {QUrl::fromLocalFile(path("maps/gone.ptx"))},
         "Invalid file name - " + path("maps/gone.ptx")},
        {"a link to a device",
         {QUrl::fromLocalFile(path("maps/z.dds"))},
         "Invalid file name - " + path("maps/z.dds")},
        {"a hidden file",
         {QUrl::fromLocalFile(path("maps/.hidden.ptx"))},
         "Invalid file name - " + path("maps/.hidden.ptx")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        dialogs.shown.clear();
        drop(r.urls);
        ASSERT_EQ(dialogs.errors().size(), 1u);
        EXPECT_EQ(dialogs.errors()[0].title, "Error");
        EXPECT_EQ(dialogs.errors()[0].text, r.text);
        EXPECT_TRUE(form->opened.isEmpty());
        EXPECT_EQ(form->browser().folder(), path("start"));
        EXPECT_EQ(form->browser().selectedPath(), QString());
    }
}

TEST_F(DropTest, OnlyDragsCarryingLinksAreTaken) {
    QMimeData text;
    text.setText(path("maps/stone.ptx"));
    EXPECT_FALSE(dragAndDrop(form.get(), text));
    EXPECT_TRUE(form->opened.isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DropTest, TheRealOpenShowsTheDroppedTexture) {
    PtxDescription d;
    d.type = 0;
    d.width = 4;
    d.height = 4;
    d.levelCount = 1;
    const std::vector<std::uint8_t> bytes = BuildPtx(d, std::vector<std::uint8_t>(64, 200));
    QFile file(path("maps/wall_a_b.ptx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();

    TextureWorkspace other;
    TForm1 window(other, dialogs);
    window.Form1Init(QString());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file.fileName())});
    EXPECT_TRUE(dragAndDrop(&window, mime));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(window.GroupBox1->title(), " wall_a_b ");
    EXPECT_EQ(window.browser().selectedPath(), file.fileName());
}

}  // namespace
}  // namespace texmill::test
