// The actions popup: only a right button press on either preview opens it,
// at the pointer, whatever modifier keys are held.
#include <QMenu>
#include <QTest>

#include "FormFixture.h"
#include "ui/PreviewCanvas.h"

namespace texmill::test {
namespace {

// One simulated press and whether it must open the menu. The preview is a pointer to member, so
// the static table can name a canvas before a form exists; the test applies it to the fixture's
// form.
struct PressRow {
    const char* label;
    PreviewCanvas* TForm1::*preview;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    bool pops;
};

const PressRow kPresses[] = {
    {"right on the colour preview", &TForm1::Image2, Qt::RightButton, {}, true},
    {"right on the alpha preview", &TForm1::Image3, Qt::RightButton, {}, true},
    {"shift+right on the alpha preview", &TForm1::Image3, Qt::RightButton, Qt::ShiftModifier, true},
    {"left on the colour preview", &TForm1::Image2, Qt::LeftButton, {}, false},
    {"left on the alpha preview", &TForm1::Image3, Qt::LeftButton, {}, false},
    {"middle on the colour preview", &TForm1::Image2, Qt::MiddleButton, {}, false},
    {"middle on the alpha preview", &TForm1::Image3, Qt::MiddleButton, {}, false},
};

using Popup = FormTest;

TEST_F(Popup, OnlyTheRightButtonOpensTheActionsMenuAtThePointer) {
    form->show();
    // Screen positions and popups are dependable only once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QPoint at(30, 40);
    for (const PressRow& row : kPresses) {
        SCOPED_TRACE(row.label);
        PreviewCanvas* preview = form.get()->*row.preview;
        QTest::mousePress(preview, row.button, row.modifiers, at);
        QWidget* popup = QApplication::activePopupWidget();
        if (row.pops) {
            EXPECT_EQ(popup, form->PopupMenu1);
            // A popup menu is a top-level window, so its position is in screen coordinates and the
            // press point must be mapped before comparing.
            EXPECT_EQ(form->PopupMenu1->pos(), preview->mapToGlobal(at));
        } else {
            EXPECT_EQ(popup, nullptr);
        }
        // A menu left open would still be the active popup in the next row, where a left or middle
        // press expects none.
        if (popup) {
            popup->close();
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace texmill::test
