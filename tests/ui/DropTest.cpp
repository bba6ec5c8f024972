// Files dropped on the window: one PTX or DDS file is opened as a click in
// the file list opens it (the browser moves to its folder and selects it,
// then it opens); one picture comes in as a TGA import does, after a
// question when the game cannot take its sides; anything else is refused
// with a message and changes nothing. The drop is driven with the events a
// drag delivers.
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>

#include "FormFixture.h"
#include "codecs/TextureBuilder.h"
#include "ui/FileBrowser.h"
#include "ui/PreviewCanvas.h"
#include "workspace/FileNames.h"

namespace texmill::test {
namespace {

// Symbolic links are resolved so that the process's current folder and a path built from the
// temporary folder compare equal even if one of them goes through a link. A path that does not
// exist gives an empty string, so use it on existing paths.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// Takes raw bytes because a file name need not be valid UTF-8. Each byte outside the unreserved
// set is percent-encoded, so 0xE9 travels as %E9, while the slash is exempt and keeps separating
// folders.
QUrl fileUrl(const std::string& bytes) {
    return QUrl::fromEncoded(
        "file://" + QByteArray(bytes.data(), qsizetype(bytes.size())).toPercentEncoding("/"));
}

// Drags `mime` over the window and drops it; true when the window took the
// drag. The drop is handled once the event loop runs.
bool dragAndDrop(QWidget* window, const QMimeData& mime) {
    const QPoint at(350, 200);
    // The enter event comes first, as in a real drag. If the window does not accept it, no drop
    // event is sent, so the caller sees false and the drop handler has not run.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
    // The window defers its work on a drop, so the pending events are run here. Callers can then
    // check the form and the dialogs as soon as this function returns.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// Starts each test in the folder "start", with the files to drop in its sibling "maps". A browser
// that moves when it should not is then noticed by its folder.
class DropTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Names ending in a slash become folders, the others files. SKY.DDS checks that the
        // extension is matched in any case, and .hidden.ptx has a good extension but a hidden
        // name.
        create({"start/", "maps/", "maps/stone.ptx", "maps/SKY.DDS", "maps/notes.txt",
                "maps/.hidden.ptx"});
        // The link has an accepted extension, so just the kind of its target can rule it out.
        // Reading /dev/zero would not come to an end.
        ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path("maps/z.dds")).constData()), 0);
        form->browser().showFolder(path("start"));
    }

    // Drops `urls` and checks that the window took the drag.
    void drop(const QList<QUrl>& urls) {
        // The mime data lives on this stack frame. That is long enough, because dragAndDrop runs
        // the deferred handling before it returns.
        QMimeData mime;
        mime.setUrls(urls);
        EXPECT_TRUE(dragAndDrop(form.get(), mime));
    }
};

TEST_F(DropTest, OnePtxOrDdsFileMovesTheBrowserSelectsItAndOpensIt) {
    for (const char* name : {"maps/stone.ptx", "maps/SKY.DDS"}) {
        SCOPED_TRACE(name);
        // Both the record of opened files and the folder are reset for each name. Otherwise the
        // second pass would begin in maps, and a browser that failed to move would go unnoticed.
        form->opened.clear();
        form->browser().showFolder(path("start"));
        drop({QUrl::fromLocalFile(path(name))});
        // The streamed text is evaluated just when the expectation fails, which means that shown
        // has an entry, so the index is valid at that point.
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(form->opened, QStringList({path(name)}));
        EXPECT_EQ(form->browser().folder(), path("maps"));
        EXPECT_EQ(canonical(QDir::currentPath()), canonical(path("maps")));
        EXPECT_EQ(form->browser().selectedPath(), path(name));
    }
}

TEST_F(DropTest, ANameThatIsNotUtf8ArrivesAsItsOwnBytes) {
    // The byte 0xE9 would begin a longer UTF-8 sequence, but "t" and "." cannot continue one, so
    // the name is not valid UTF-8. Neither is a hex digit, so each escape also ends after its two
    // digits.
    const std::string bytes = encodePath(path("maps")) + "/\xE9t\xE9.dds";
    const int fd = ::open(bytes.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    drop({fileUrl(bytes)});
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    ASSERT_EQ(form->opened.size(), 1);
    // The name is turned back into bytes for the comparison, since the question is whether the
    // file on disk can still be reached, not how its name is displayed.
    EXPECT_EQ(encodePath(form->opened.front()), bytes);
}

TEST_F(DropTest, AnythingElseIsRefusedWithAMessageAndNothingMoves) {
    struct Refusal {
        const char* label;
        QList<QUrl> urls;
        QString text;
    };
    // The expected texts also show which check answers. The existing folder maps and notes.txt are
    // turned down for their kind, while z.dds, .hidden.ptx and the missing files have a known
    // extension and are turned down as invalid names.
    const Refusal refusals[] = {
        {"another kind of file",
         {QUrl::fromLocalFile(path("maps/notes.txt"))},
         "Not a PTX, DDS or picture file - " + path("maps/notes.txt")},
        {"a folder",
         {QUrl::fromLocalFile(path("maps"))},
         "Not a PTX, DDS or picture file - " + path("maps")},
        {"two files",
         {QUrl::fromLocalFile(path("maps/stone.ptx")), QUrl::fromLocalFile(path("maps/SKY.DDS"))},
         "Drop one file at a time"},
        {"a web link",
         {QUrl("https://example.org/stone.ptx")},
         "Only files on this computer can be opened - https://example.org/stone.ptx"},
        {"a missing file",
         {QUrl::fromLocalFile(path("maps/gone.ptx"))},
         "Invalid file name - " + path("maps/gone.ptx")},
        {"a missing picture",
         {QUrl::fromLocalFile(path("maps/gone.png"))},
         "Invalid file name - " + path("maps/gone.png")},
        {"a link to a device",
         {QUrl::fromLocalFile(path("maps/z.dds"))},
         "Invalid file name - " + path("maps/z.dds")},
        {"a hidden file",
         {QUrl::fromLocalFile(path("maps/.hidden.ptx"))},
         "Invalid file name - " + path("maps/.hidden.ptx")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        // Cleared so that the count below belongs to this row. The opened list is not cleared, so
        // it has to stay empty through the whole table.
        dialogs.shown.clear();
        // The helper also expects the drag itself to be accepted. Even a web link or two files are
        // taken first and answered with a message afterwards, not turned away during the drag.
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
    // The text is the path of a file that would open if it came as a link, so the missing URL is
    // the sole reason for turning it away. That happens at the enter event, without a message.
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
    // One level of 4 x 4 pixels at 4 bytes each makes 64 bytes, so the payload length agrees with
    // the description above.
    const std::vector<std::uint8_t> bytes = BuildPtx(d, std::vector<std::uint8_t>(64, 200));
    QFile file(path("maps/wall_a_b.ptx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Closing flushes the buffered bytes to disk before the window reads the file.
    file.close();

    TextureWorkspace other;
    // The fixture's form merely records what it is asked to open. A plain TForm1 with a workspace
    // of its own runs the real loading code, while the scripted dialogs are still shared so that
    // an error box would be seen.
    TForm1 window(other, dialogs);
    window.Form1Init(QString());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file.fileName())});
    EXPECT_TRUE(dragAndDrop(&window, mime));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    // The caption is the file name without folder and extension, with a space on either side.
    // Underscores in the name are kept as they are.
    EXPECT_EQ(window.GroupBox1->title(), " wall_a_b ");
    EXPECT_EQ(window.browser().selectedPath(), file.fileName());
}

// A picture whose colour runs across it, with alpha down it when asked.
QImage gradient(int width, int height, bool withAlpha) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division keeps the last column below 255: with a width of 16, red ends at 15
            // * 255 / 16 = 239. With a height of 8, alpha ends at 7 * 255 / 8 = 223, so the far
            // corner is not opaque.
            image.setPixelColor(
                x, y, QColor(x * 255 / width, 40, 200, withAlpha ? y * 255 / height : 255));
        }
    }
    // Setting alpha to 255 would still leave a format with an alpha channel. The conversion to
    // RGB888 removes the channel itself, so the saved file has none and is expected to load as
    // RGB.
    return withAlpha ? image : image.convertToFormat(QImage::Format_RGB888);
}

TEST_F(DropTest, APictureComesInAsATgaImportDoes) {
    form->Form1Init(QString());
    struct Case {
        const char* name;
        const char* format;
        bool withAlpha;
        QString textureName;
        QString size;
    };
    // Both sizes use sides the game accepts, so no question may come up. They are not square,
    // which would bring a swap of width and height to light in the size caption.
    const Case cases[] = {
        {"maps/cut_out.png", "PNG", true, " cut_out ", "Size - 16x8 RGBA"},
        {"maps/photo.jpeg", "JPEG", false, " photo ", "Size - 8x32 RGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage saved = c.withAlpha ? gradient(16, 8, true) : gradient(8, 32, false);
        ASSERT_TRUE(saved.save(path(c.name), c.format, 100));
        dialogs.shown.clear();
        drop({QUrl::fromLocalFile(path(c.name))});
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
        // A picture goes through the import and not through the file opening that a PTX or DDS
        // takes, so the recording form must have nothing to report.
        EXPECT_TRUE(form->opened.isEmpty());
        EXPECT_EQ(form->GroupBox1->title(), c.textureName);
        EXPECT_EQ(form->Label1->text(), c.size);
        EXPECT_EQ(form->LabelCom->text(), "Uncompressed");
        EXPECT_EQ(workspace.HasAlpha, c.withAlpha);
        EXPECT_EQ(form->InvertAlpha1->isEnabled(), c.withAlpha);
        if (c.withAlpha) {
            EXPECT_TRUE(form->ExportTGA->isEnabled());  // a TGA import without alpha leaves it
        }
        // isHidden reports whether the label itself was hidden. It works on a form that has not
        // been shown, where isVisible would be false for each label.
        EXPECT_EQ(form->Label3->isHidden(), c.withAlpha);
        EXPECT_TRUE(form->SaveUncompressedPTX1->isEnabled());
        EXPECT_TRUE(form->ExportBMPRGB->isEnabled());
        EXPECT_TRUE(form->Label4->isHidden());
        // The last pixel is compared because it depends on both dimensions. The image counts from
        // 0 with x first, the grid from 1 with the row first, so pixel (15, 7) of the 16x8 picture
        // is cell (8, 16).
        const QColor corner = saved.pixelColor(saved.width() - 1, saved.height() - 1);
        const auto cell = workspace.PixelGrid.cells(saved.height(), saved.width(), 1);
        EXPECT_NEAR(cell[0], corner.red(), c.withAlpha ? 0 : 16);  // JPEG's loss
        // For the JPEG the expected alpha is 255, which a picture without an alpha channel reports
        // for its pixels, so the grid must hold opaque values there.
        EXPECT_NEAR(cell[3], corner.alpha(), 0);
    }
    EXPECT_EQ(form->browser().folder(), path("start"));
}

TEST_F(DropTest, SidesTheGameCannotTakeBringAQuestionWhoseCancelChangesNothing) {
    form->Form1Init(QString());
    // A first picture of 16x8 is brought in without a question, so that there is a loaded state
    // which the cancelled import could damage.
    ASSERT_TRUE(gradient(16, 8, true).save(path("maps/before.png")));
    drop({QUrl::fromLocalFile(path("maps/before.png"))});
    ASSERT_EQ(form->Label1->text(), "Size - 16x8 RGBA");
    const ImageProperties before = workspace.properties();
    // Comparing QImage objects compares their pixels, so this copy detects a preview that was
    // redrawn with other content.
    const QImage previewBefore = form->Image2->canvas();

    ASSERT_TRUE(gradient(600, 400, false).save(path("maps/photo.png")));
    dialogs.questionAnswers = {false};
    drop({QUrl::fromLocalFile(path("maps/photo.png"))});
    // The dialogs have not been cleared since the test began, so a count of one also proves that
    // the 16x8 picture asked nothing.
    ASSERT_EQ(dialogs.of(ScriptedDialogs::Kind::Question).size(), 1u);
    const auto asked = dialogs.of(ScriptedDialogs::Kind::Question)[0];
    EXPECT_EQ(asked.title, "Resize");
    // Each side is judged on its own and the proportions are not kept. 600 is 88 away from 512,
    // and 400 is 112 away from 512 but 144 from 256, so both sides become 512.
    EXPECT_EQ(asked.text, "Image size must be 8,16,32...2048\nResize 600x400 to 512x512?");
    EXPECT_EQ(asked.presetName, "Resize");
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(workspace.properties(), before);
    EXPECT_EQ(form->GroupBox1->title(), " before ");
    EXPECT_EQ(form->Label1->text(), "Size - 16x8 RGBA");
    EXPECT_EQ(form->Image2->canvas(), previewBefore);

    // The same file is dropped again with the other answer, so the difference in outcome comes
    // from the reply alone.
    dialogs.questionAnswers = {true};
    drop({QUrl::fromLocalFile(path("maps/photo.png"))});
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(form->GroupBox1->title(), " photo ");
    EXPECT_EQ(form->Label1->text(), "Size - 512x512 RGB");
    EXPECT_EQ(workspace.ImageWidth, 512);
    EXPECT_FALSE(workspace.HasAlpha);
}

// Import > Picture ... brings in what a drop brings in, with the same
// question about sides; the desktop's Open key reaches it, Save the
// uncompressed save and Quit closes the window, the captions unchanged.
TEST_F(DropTest, ThePictureImportOfTheMenuAsksAsADropDoes) {
    form->Form1Init(QString());
    EXPECT_EQ(form->Load1->actions().last(), form->LoadPicture1);
    EXPECT_EQ(form->LoadPicture1->text(), "Picture ...");
    // Comparing with Qt's standard key instead of a written-out combination keeps the check right
    // on platforms that bind these commands differently.
    EXPECT_EQ(form->LoadPicture1->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(form->SaveUncompressedPTX1->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(form->SaveUncompressedPTX1->text(), "Uncompressed PTX ...");
    EXPECT_EQ(form->Quit1->shortcut(), QKeySequence(QKeySequence::Quit));
    // Qt delivers a shortcut through the widgets that hold the action, so the window itself must
    // hold Quit1 for the key to work there.
    EXPECT_TRUE(form->actions().contains(form->Quit1));

    // Qt handles WebP through an image format plugin. Without it save() returns false, and the
    // test ends here rather than failing later for a reason that is hard to see.
    ASSERT_TRUE(gradient(600, 400, true).save(path("maps/wide.webp"), "WEBP", 100));
    // The scripted picker returns this path and the scripted question a yes. Both have to be in
    // place before trigger(), which runs the whole import before it returns.
    dialogs.openAnswers = {path("maps/wide.webp")};
    dialogs.questionAnswers = {true};
    form->LoadPicture1->trigger();
    ASSERT_EQ(dialogs.of(ScriptedDialogs::Kind::Question).size(), 1u);
    EXPECT_EQ(dialogs.of(ScriptedDialogs::Kind::Question)[0].text,
              "Image size must be 8,16,32...2048\nResize 600x400 to 512x512?");
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(form->GroupBox1->title(), " wide ");
    // The source has alpha this time, so the caption also shows that resizing keeps the alpha
    // channel.
    EXPECT_EQ(form->Label1->text(), "Size - 512x512 RGBA");
    EXPECT_TRUE(form->SaveUncompressedPTX1->isEnabled());
}

}  // namespace
}  // namespace texmill::test
