// The About box: its texts at every show, one box however often About is
// chosen, Esc released to hide it, and the link to the user guide.
#include <QFrame>
#include <QLabel>
#include <QTest>

#include "FormFixture.h"
#include "app/TAboutForm.h"
#include "app/UserGuide.h"

namespace texmill::test {
namespace {

// The label must match this character for character; the literals join into one string, so the
// space ending each of the first two is part of the text.
const char* const kDescription =
    "Views PTX image files (Zentra1/Zentra2) and standard DDS images (DXT1/DXT3/DXT5). "
    "Right-click on images to open actions menu, which includes import/export of BMP and TGA "
    "(raw type) files.";

// Gives each test its own About box connected to the main window's aboutRequested signal, so that
// triggering About1 exercises the real path. Links the box opens are collected in `opened`, where
// a test can count and inspect them.
class AboutBox : public FormTest {
protected:
    // The base class goes first, because `form` is needed for the connection.
    void SetUp() override {
        FormTest::SetUp();
        // Created after the main window and wired as the program does.
        about = std::make_unique<TAboutForm>();
        QObject::connect(form.get(), &TForm1::aboutRequested, about.get(), &TAboutForm::showAbout);
        about->setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the box goes before the base class cleans up.
        about.reset();
        FormTest::TearDown();
    }

    // Walks the application's top-level widgets, hidden ones included, so a second box is counted
    // even when it is not on screen.
    int aboutBoxes() const {
        int count = 0;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            count += qobject_cast<const TAboutForm*>(widget) != nullptr;
        }
        return count;
    }

    std::unique_ptr<TAboutForm> about;
    std::vector<QUrl> opened;
};

TEST_F(AboutBox, StartsHiddenAsANonModalFixedDialogOnTop) {
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About ...");
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    EXPECT_EQ(about->minimumSize(), QSize(256, 176));
    EXPECT_EQ(about->maximumSize(), QSize(256, 176));
    const Qt::WindowFlags flags = about->windowFlags();
    // Window types share bits in Qt, so the type is masked out and compared whole; testing the
    // Qt::Dialog bits alone would also accept other types.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
    EXPECT_EQ(about->Image1->pixmap().size(), QSize(32, 32));
}

TEST_F(AboutBox, EveryAboutSetsTheTextsAndShowsTheOneBox) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The second round starts with the box already visible, which shows that the texts are written
    // at every About and not just at the first.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        about->LTitle->setText(QStringLiteral("stale"));
        about->LDescr->setText(QStringLiteral("stale"));
        // Puts the main window in front again, so the wait below checks that About itself
        // activates the box.
        form->activateWindow();
        form->About1->trigger();
        EXPECT_TRUE(about->isVisible());
        EXPECT_EQ(about->LTitle->text(), "Texmill");
        EXPECT_EQ(about->LVersi->text(), QStringLiteral("Version 1.1c (11 Jan 2008)"));
        EXPECT_EQ(about->LDescr->text(), kDescription);
        EXPECT_EQ(aboutBoxes(), 1);
        // Activation comes through the window system some time after the trigger, so it is waited
        // for rather than read at once.
        EXPECT_TRUE(QTest::qWaitForWindowActive(about.get())) << "not brought forward";
    }
    EXPECT_TRUE(form->isEnabled()) << "the main window stays usable";
}

// Press and release are sent separately. The first row stops after the press, so a box that hid on
// key press would fail there; the other keys go through both steps and must leave it open.
TEST_F(AboutBox, OnlyReleasingEscHidesIt) {
    struct KeyRow {
        const char* label;
        Qt::Key key;
        bool release;
        bool staysOpen;
    };
    const KeyRow keys[] = {
        {"Esc pressed, not yet released", Qt::Key_Escape, false, true},
        {"Esc pressed and released", Qt::Key_Escape, true, false},
        {"Return", Qt::Key_Return, true, true},
        {"Space", Qt::Key_Space, true, true},
        {"A", Qt::Key_A, true, true},
    };
    for (const KeyRow& row : keys) {
        SCOPED_TRACE(row.label);
        // Shown again for every row, since the Esc release row leaves the box hidden.
        about->showAbout();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
        QTest::keyPress(about.get(), row.key);
        if (row.release) {
            QTest::keyRelease(about.get(), row.key);
        }
        EXPECT_EQ(about->isVisible(), row.staysOpen);
    }
}

// close() must hide the box without destroying it, as the next About uses the same object. The
// count at the end would reveal a second box made beside it.
TEST_F(AboutBox, ClosingOnlyHidesItAndAboutShowsTheSameBoxAgain) {
    about->showAbout();
    const TAboutForm* shown = about.get();
    ASSERT_TRUE(about->close());
    EXPECT_FALSE(about->isVisible());
    form->About1->trigger();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about.get(), shown);
    EXPECT_EQ(aboutBoxes(), 1);
}

TEST_F(AboutBox, TheLinkOpensTheUserGuideOnALeftClickOnly) {
    about->showAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    QLabel* link = about->About_Link;
    // The other buttons come first, while `opened` is still empty, so whatever they open would
    // show up here.
    QTest::mouseClick(link, Qt::RightButton);
    QTest::mouseClick(link, Qt::MiddleButton);
    EXPECT_TRUE(opened.empty());

    QTest::mouseClick(link, Qt::LeftButton);
    // Fatal on purpose: the lines below index opened[0]. A count of one also rules out a click
    // that opens the guide twice.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(userGuidePath()));
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).fileName(), "README.md");
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).isFile())
        << "the user guide is missing: " << opened[0].toLocalFile().toStdString();

    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

// The places depend on the program folder passed in, so a made-up one will do. For the second,
// lib/texmill is dropped to reach /opt/tm, and share/doc/texmill is added.
TEST(UserGuide, IsLookedForBesideTheProgramThenInItsInstalledPlaceThenInTheSources) {
    // The viewer is installed in lib/texmill.
    const QStringList places = userGuideCandidates(QStringLiteral("/opt/tm/lib/texmill"));
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(places[0], "/opt/tm/lib/texmill/README.md");
    EXPECT_EQ(places[1], "/opt/tm/share/doc/texmill/README.md");
    // The source tree's location varies between machines, so this place is checked by the file
    // being there and not by its path.
    EXPECT_TRUE(QFileInfo(places[2]).isFile()) << "the source tree's guide is missing";
}

}  // namespace
}  // namespace texmill::test
