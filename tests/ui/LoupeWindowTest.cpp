// The inspector as the user meets it: a double click on either preview opens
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
#include "ui/InspectorCanvas.h"
#include "ui/InspectorWindow.h"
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

class InspectorWindowTest : public FormTest {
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
        if (window && window->inspector()) {
            delete window->inspector();
        }
        window.reset();
        FormTest::TearDown();
    }

    QString writeFile(const QString& name, const std::vector<std::uint8_t>& bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path(name);
    }

    InspectorWindow* openOn(const std::vector<std::uint8_t>& bytes) {
        const QString file = writeFile(QStringLiteral("chain.dds"), bytes);
        window->runCommand([&] { window->OpenFile(file); });
        QTest::mouseDClick(window->Image3, Qt::LeftButton, {}, QPoint(20, 20));
        return window->inspector();
    }

    std::unique_ptr<TForm1> window;
};

TEST_F(InspectorWindowTest, ADoubleClickOpensTheFileWithEveryLevel) {
    EXPECT_EQ(window->inspector(), nullptr);
    QTest::mouseDClick(window->Image2, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(window->inspector(), nullptr) << "no image, no inspector";

    InspectorWindow* inspector = openOn(chainDds());
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(inspector->model().levelCount(), 7);
    EXPECT_EQ(inspector->LevelLabel->text(), QStringLiteral("Level 0 of 7: 64 x 64"));

    QTest::keyClick(inspector, Qt::Key_PageDown);
    QTest::keyClick(inspector, Qt::Key_PageDown);
    EXPECT_EQ(inspector->LevelLabel->text(), QStringLiteral("Level 2 of 7: 16 x 16"));
    QTest::keyClick(inspector, Qt::Key_PageUp);
    EXPECT_EQ(inspector->model().level(), 1);
    QTest::keyClick(inspector, Qt::Key_T);
    EXPECT_EQ(inspector->model().channels(), Channels::RgbaOverChecker);
    EXPECT_EQ(inspector->ChannelBox->currentText(), QStringLiteral("RGBA"));
    QTest::keyClick(inspector, Qt::Key_1);
    QTest::keyClick(inspector, Qt::Key_Plus);
    EXPECT_EQ(inspector->canvas()->view().step(), ZoomStep::X2);
    EXPECT_EQ(inspector->ZoomBox->currentText(), QStringLiteral("2x"));
    EXPECT_TRUE(inspector->KeysLabel->text().contains(QStringLiteral("Page Up / Page Down")));

    // An edit leaves the file behind: the inspector then shows one level.
    window->InvertAlpha();
    QTest::mouseDClick(window->Image2, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_NE(window->inspector(), nullptr);
    EXPECT_EQ(window->inspector()->model().levelCount(), 1);
}

TEST_F(InspectorWindowTest, TheCompressedPreviewArrivesWithItsMeasures) {
    InspectorWindow* inspector = openOn(chainDds());
    ASSERT_NE(inspector, nullptr);
    QSignalSpy finished(inspector, &InspectorWindow::previewFinished);
    QTest::keyClick(inspector, Qt::Key_P);
    EXPECT_TRUE(inspector->PreviewButton->isChecked());
    EXPECT_TRUE(inspector->previewRunning());
    EXPECT_FALSE(inspector->PreviewProgress->isHidden());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(inspector->previewRunning());
    EXPECT_TRUE(inspector->PreviewProgress->isHidden());
    ASSERT_TRUE(inspector->model().preview());
    EXPECT_TRUE(inspector->PreviewLabel->text().startsWith(QStringLiteral("Compressed: ")))
        << inspector->PreviewLabel->text().toStdString();

    // Another level starts another run; a cancel drops it.
    QTest::keyClick(inspector, Qt::Key_PageDown);
    EXPECT_FALSE(inspector->model().preview());
    EXPECT_TRUE(inspector->previewRunning());
    QTest::keyClick(inspector, Qt::Key_Escape);
    EXPECT_FALSE(inspector->previewRunning());
    EXPECT_FALSE(inspector->PreviewButton->isChecked());
    EXPECT_FALSE(finished.wait(2000)) << "a cancelled result was delivered";
    EXPECT_FALSE(inspector->model().preview());
}

TEST_F(InspectorWindowTest, SizeAndZoomAreKeptForTheNextWindow) {
    InspectorWindow* first = openOn(chainDds());
    ASSERT_NE(first, nullptr);
    first->resize(820, 560);
    first->setZoom(ZoomStep::X4);
    first->close();
    InspectorWindow* second = openOn(chainDds());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->size(), QSize(820, 560));
    EXPECT_EQ(second->canvas()->view().step(), ZoomStep::X4);
}

}  // namespace
}  // namespace texmill::test
