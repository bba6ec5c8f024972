// The loupe as the user meets it: a double click on either preview opens
// it on the file shown with all its levels; keys step levels, zoom and
// switch channels; the compressed preview arrives from its worker with its
// measures, or is dropped when cancelled; size and zoom are kept.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "FormFixture.h"
#include "codecs/TextureBuilder.h"
#include "ui/LoupeCanvas.h"
#include "ui/LoupeWindow.h"
#include "ui/PreviewCanvas.h"

namespace texmill::test {
namespace {

// A 64 x 64 DXT5 DDS of the whole chain (7 levels), every level one colour.
std::vector<std::uint8_t> chainDds() {
    std::vector<std::uint8_t> blocks;
    for (int level = 0; level < 7; ++level) {
        const int side = std::max(1, 64 >> level);
        const int count = ((side + 3) / 4) * ((side + 3) / 4);
        for (int i = 0; i < count; ++i) {
            const std::uint16_t colour = std::uint16_t(0xF800 >> (2 * level));
            blocks.insert(blocks.end(), {255, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(colour),
                                         std::uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0});
        }
    }
    return BuildDds({64, 64, 7, "DXT5"}, blocks);
}

class LoupeWindowTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Size and zoom go to the test's own folder: neither the user's
        // settings nor those of tests running beside it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           path(QStringLiteral("settings")));
        window = std::make_unique<TForm1>(workspace, dialogs);
    }
    void TearDown() override {
        if (window && window->loupe()) {
            delete window->loupe();
        }
        window.reset();
        FormTest::TearDown();
    }

    QString writeFile(const QString& name, const std::vector<std::uint8_t>& bytes) {
        return folder.write(name, bytes);
    }

    LoupeWindow* openOn(const std::vector<std::uint8_t>& bytes) {
        const QString file = writeFile(QStringLiteral("chain.dds"), bytes);
        window->runCommand([&] { window->OpenFile(file); });
        QTest::mouseDClick(window->Image2, Qt::LeftButton, {}, QPoint(20, 20));
        return window->loupe();
    }

    std::unique_ptr<TForm1> window;
};

// The alpha preview opens the loupe on the alpha as grey, the colour
// preview on the colours; an image without alpha has only colours to show.
TEST_F(LoupeWindowTest, EachPreviewOpensTheLoupeOnWhatItShows) {
    const QString withAlpha = writeFile(QStringLiteral("alpha.dds"), chainDds());
    window->runCommand([&] { window->OpenFile(withAlpha); });
    QTest::mouseDClick(window->Image3, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_NE(window->loupe(), nullptr);
    EXPECT_EQ(window->loupe()->model().channels(), Channels::AlphaGrey);
    EXPECT_EQ(window->loupe()->ChannelBox->currentText(),
              QString::fromLatin1(ChannelsName(Channels::AlphaGrey)));
    QTest::mouseDClick(window->Image2, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(window->loupe()->model().channels(), Channels::Rgb);

    const QString opaque = writeFile(QStringLiteral("opaque.dds"),
                                     BuildDds({4, 4, 1, "DXT1"}, std::vector<std::uint8_t>(8)));
    window->runCommand([&] { window->OpenFile(opaque); });
    QTest::mouseDClick(window->Image3, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_NE(window->loupe(), nullptr);
    EXPECT_EQ(window->loupe()->model().channels(), Channels::Rgb);
}

TEST_F(LoupeWindowTest, ADoubleClickOpensTheFileWithEveryLevel) {
    EXPECT_EQ(window->loupe(), nullptr);
    QTest::mouseDClick(window->Image2, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(window->loupe(), nullptr) << "no image, no loupe";

    LoupeWindow* loupe = openOn(chainDds());
    ASSERT_NE(loupe, nullptr);
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(loupe->model().levelCount(), 7);
    EXPECT_EQ(loupe->LevelLabel->text(), QStringLiteral("Level 0 (0 to 6): 64 x 64"));

    QTest::keyClick(loupe, Qt::Key_PageDown);
    QTest::keyClick(loupe, Qt::Key_PageDown);
    EXPECT_EQ(loupe->LevelLabel->text(), QStringLiteral("Level 2 (0 to 6): 16 x 16"));
    QTest::keyClick(loupe, Qt::Key_PageUp);
    EXPECT_EQ(loupe->model().level(), 1);
    QTest::keyClick(loupe, Qt::Key_T);
    EXPECT_EQ(loupe->model().channels(), Channels::RgbaOverChecker);
    EXPECT_EQ(loupe->ChannelBox->currentText(), QStringLiteral("RGBA"));
    QTest::keyClick(loupe, Qt::Key_1);
    QTest::keyClick(loupe, Qt::Key_Plus);
    EXPECT_EQ(loupe->canvas()->view().step(), ZoomStep::X2);
    EXPECT_EQ(loupe->ZoomBox->currentText(), QStringLiteral("2x"));
    // The desktop's zoom keys too.
    QTest::keySequence(loupe, QKeySequence(QKeySequence::ZoomIn));
    EXPECT_EQ(loupe->canvas()->view().step(), ZoomStep::X4);
    QTest::keySequence(loupe, QKeySequence(QKeySequence::ZoomOut));
    QTest::keySequence(loupe, QKeySequence(QKeySequence::ZoomOut));
    EXPECT_EQ(loupe->canvas()->view().step(), ZoomStep::X1);
    EXPECT_TRUE(loupe->KeysLabel->text().contains(QStringLiteral("Page Up / Page Down")));

    // An edit leaves the file behind: the loupe then shows one level.
    window->InvertAlpha();
    QTest::mouseDClick(window->Image2, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_NE(window->loupe(), nullptr);
    EXPECT_EQ(window->loupe()->model().levelCount(), 1);
}

TEST_F(LoupeWindowTest, TheCompressedPreviewArrivesWithItsMeasures) {
    LoupeWindow* loupe = openOn(chainDds());
    ASSERT_NE(loupe, nullptr);
    QSignalSpy finished(loupe, &LoupeWindow::previewFinished);
    QTest::keyClick(loupe, Qt::Key_P);
    EXPECT_TRUE(loupe->PreviewButton->isChecked());
    EXPECT_TRUE(loupe->previewRunning());
    EXPECT_FALSE(loupe->PreviewProgress->isHidden());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(loupe->previewRunning());
    EXPECT_TRUE(loupe->PreviewProgress->isHidden());
    ASSERT_TRUE(loupe->model().preview());
    // Both readings' figures, Texmill's first.
    EXPECT_TRUE(loupe->PreviewLabel->text().startsWith(QStringLiteral("Compressed: ")))
        << loupe->PreviewLabel->text().toStdString();
    EXPECT_TRUE(loupe->PreviewLabel->text().contains(QStringLiteral(" as Texmill reads it; PSNR ")))
        << loupe->PreviewLabel->text().toStdString();
    EXPECT_TRUE(loupe->PreviewLabel->text().endsWith(QStringLiteral(" standard")))
        << loupe->PreviewLabel->text().toStdString();

    // Another level starts another run; a cancel drops it.
    QTest::keyClick(loupe, Qt::Key_PageDown);
    EXPECT_FALSE(loupe->model().preview());
    EXPECT_TRUE(loupe->previewRunning());
    QTest::keyClick(loupe, Qt::Key_Escape);
    EXPECT_FALSE(loupe->previewRunning());
    EXPECT_FALSE(loupe->PreviewButton->isChecked());
    EXPECT_FALSE(finished.wait(2000)) << "a cancelled result was delivered";
    EXPECT_FALSE(loupe->model().preview());
}

TEST_F(LoupeWindowTest, SizeAndZoomAreKeptForTheNextWindow) {
    LoupeWindow* first = openOn(chainDds());
    ASSERT_NE(first, nullptr);
    first->resize(820, 560);
    first->setZoom(ZoomStep::X4);
    first->close();
    LoupeWindow* second = openOn(chainDds());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->size(), QSize(820, 560));
    EXPECT_EQ(second->canvas()->view().step(), ZoomStep::X4);
}

}  // namespace
}  // namespace texmill::test
