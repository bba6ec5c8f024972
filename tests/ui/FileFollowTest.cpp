// The window follows its file on disk: however another program saves it
// (in place, by writing a new file and renaming it over, slowly), the
// picture is read again once, when the file is complete, with the file
// still selected and the loupe at its level, zoom and place; a file that
// vanished or cannot be read leaves the picture and says so in the status
// bar, never in a box.
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FormFixture.h"
#include "codecs/TextureBuilder.h"
#include "ui/FileBrowser.h"
#include "ui/FileFollower.h"
#include "ui/LoupeCanvas.h"
#include "ui/LoupeWindow.h"
#include "workspace/FileNames.h"

namespace texmill::test {
namespace {

namespace fs = std::filesystem;

// A 64 x 64 DXT5 DDS with its whole chain, every level of one colour.
std::vector<std::uint8_t> chainDds(std::uint16_t rgb565) {
    std::vector<std::uint8_t> blocks;
    for (int level = 0; level < 7; ++level) {
        const int side = std::max(1, 64 >> level);
        const int count = ((side + 3) / 4) * ((side + 3) / 4);
        for (int i = 0; i < count; ++i) {
            blocks.insert(blocks.end(), {255, 255, 0, 0, 0, 0, 0, 0, std::uint8_t(rgb565),
                                         std::uint8_t(rgb565 >> 8), std::uint8_t(rgb565),
                                         std::uint8_t(rgb565 >> 8), 0, 0, 0, 0});
        }
    }
    return BuildDds({64, 64, 7, "DXT5"}, blocks);
}

constexpr std::uint16_t kRed = 0xF800;
constexpr std::uint16_t kGreen = 0x07E0;
constexpr std::uint16_t kBlue = 0x001F;

// The colour a block colour decodes to: each field widened by shifting.
QColor colourOf(std::uint16_t rgb565) {
    return QColor((rgb565 >> 11) << 3, ((rgb565 >> 5) & 63) << 2, (rgb565 & 31) << 3);
}

// Runs the event loop until `done` or five seconds passed.
bool waitUntil(const std::function<bool()>& done) {
    for (int waited = 0; waited < 5000; waited += 20) {
        if (done()) {
            return true;
        }
        QTest::qWait(20);
    }
    return done();
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class FileFollowTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           path(QStringLiteral("settings")));
        window = std::make_unique<TForm1>(workspace, dialogs);
        file = encodePath(folder.write(QStringLiteral("follow.dds"), chainDds(kRed)));
        window->browser().selectFile(decodePath(file.string()));
        ASSERT_TRUE(window->runCommand([&] { window->OpenFile(decodePath(file.string())); }));
    }
    void TearDown() override {
        if (window && window->loupe()) {
            delete window->loupe();
        }
        window.reset();
        FormTest::TearDown();
    }

    QColor shown() const { return workspace.RgbPreview.pixelColor(0, 0); }
    int reads() const { return window->Memo1->toPlainText().count(QStringLiteral("Draw ")); }
    QString status() const { return window->statusBar()->currentMessage(); }

    std::unique_ptr<TForm1> window;
    fs::path file;
};

TEST_F(FileFollowTest, EverySaveIsReadOnceWhenComplete) {
    const struct {
        const char* name;
        std::function<void(const std::vector<std::uint8_t>&)> save;
    } saves[] = {
        {"in place", [&](const auto& bytes) { writeBytes(file, bytes); }},
        {"written beside and renamed over",
         [&](const auto& bytes) {
             writeBytes(file.string() + ".part", bytes);
             fs::rename(file.string() + ".part", file);
         }},
        {"slowly, half then the rest",
         [&](const auto& bytes) {
             std::ofstream slow(file, std::ios::binary);
             slow.write(reinterpret_cast<const char*>(bytes.data()), 100).flush();
             QTest::qWait(120);
             slow.write(reinterpret_cast<const char*>(bytes.data()) + 100,
                        std::streamsize(bytes.size() - 100));
         }},
    };
    std::uint16_t colour = kRed;
    for (const auto& row : saves) {
        SCOPED_TRACE(row.name);
        colour = colour == kGreen ? kBlue : kGreen;
        const QColor wanted = colourOf(colour);
        const int before = reads();
        row.save(chainDds(colour));
        ASSERT_TRUE(waitUntil([&] { return shown() == wanted; })) << shown().name().toStdString();
        // Settled: no second read of the same save comes.
        QTest::qWait(FileFollower::kSettleMs * 2);
        EXPECT_EQ(reads(), before + 1);
        EXPECT_TRUE(status().startsWith(QStringLiteral("follow.dds reloaded at ")))
            << status().toStdString();
        EXPECT_EQ(window->FileListBox1->currentItem()->text(), QStringLiteral("follow.dds"));
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FileFollowTest, TheLoupeKeepsItsLevelZoomAndPlace) {
    window->OpenLoupe(Channels::Rgb);
    LoupeWindow* loupe = window->loupe();
    ASSERT_NE(loupe, nullptr);
    loupe->resize(300, 300);
    loupe->showLevel(1);
    loupe->setZoom(ZoomStep::X16);
    const QRectF centred = loupe->canvas()->view().imageRect();
    loupe->canvas()->view().panBy(QPointF(-40, -24));
    const QRectF place = loupe->canvas()->view().imageRect();
    ASSERT_NE(place, centred) << "the place is one the user moved to";
    writeBytes(file, chainDds(kGreen));
    ASSERT_TRUE(waitUntil([&] {
        return window->loupe() &&
               window->loupe()->model().image().pixelColor(0, 0) == colourOf(kGreen);
    }));
    EXPECT_EQ(window->loupe(), loupe) << "the same loupe, not a new one";
    EXPECT_EQ(loupe->model().level(), 1);
    EXPECT_EQ(loupe->canvas()->view().step(), ZoomStep::X16);
    EXPECT_EQ(loupe->canvas()->view().imageRect(), place);
}

TEST_F(FileFollowTest, AVanishedOrBrokenFileLeavesThePictureAndSaysSo) {
    const QColor red = colourOf(kRed);
    fs::remove(file);
    ASSERT_TRUE(waitUntil([&] { return status().contains(QStringLiteral("gone")); }));
    EXPECT_EQ(status(),
              QStringLiteral("follow.dds is gone from the disk; the picture stays as it was read"));
    EXPECT_EQ(shown(), red);

    writeBytes(file, {'n', 'o', 't', ' ', 'a', ' ', 'd', 'd', 's'});
    ASSERT_TRUE(waitUntil([&] { return status().contains(QStringLiteral("cannot be read")); }));
    EXPECT_TRUE(
        status().startsWith(QStringLiteral("follow.dds changed on disk but cannot be read: ")))
        << status().toStdString();
    EXPECT_EQ(shown(), red);

    // Back as a sound file: read again.
    writeBytes(file, chainDds(kGreen));
    ASSERT_TRUE(waitUntil([&] { return shown() == colourOf(kGreen); }));
    EXPECT_TRUE(dialogs.shown.empty()) << "no box for what another program did";
}

}  // namespace
}  // namespace texmill::test
