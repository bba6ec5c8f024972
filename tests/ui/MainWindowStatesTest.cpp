// The window as it starts (every command, label and edit), its layout, the
// menus' captions and order, and the action groups with EnableAlpha and
// DisableAlpha.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <map>

#include "FormFixture.h"

namespace texmill::test {
namespace {

using Member = QAction* TForm1::*;

// A row ties a pointer to a TForm1 member to the object name, caption and state expected of the
// action it holds. `name` and `objectName` differ for InvertA and ClearA: those members hold the
// same actions as InvertAlpha1 and ClearAlpha1, so they carry the menu bar's names.
struct CommandRow {
    const char* name;
    Member member;
    const char* objectName;  // the menu bar's name for a shared action
    const char* caption;
    bool enabled;
};

// Every command with its caption and whether it is usable right after start:
// only the imports and About.
const CommandRow kStartCommands[] = {
    {"LoadBMPImage1", &TForm1::LoadBMPImage1, "LoadBMPImage1", "BMP Image ...", true},
    {"LoadBMPMask1", &TForm1::LoadBMPMask1, "LoadBMPMask1", "BMP Mask ...", false},
    {"LoadTGAImageMask1", &TForm1::LoadTGAImageMask1, "LoadTGAImageMask1", "TGA Image/Mask ...",
     true},
    {"LoadPicture1", &TForm1::LoadPicture1, "LoadPicture1", "Picture ...", true},
    {"SaveBMPImage1", &TForm1::SaveBMPImage1, "SaveBMPImage1", "BMP Image ...", false},
    {"SaveBMPMask1", &TForm1::SaveBMPMask1, "SaveBMPMask1", "BMP Mask ...", false},
    {"SaveTGAImageMask1", &TForm1::SaveTGAImageMask1, "SaveTGAImageMask1", "TGA Image/Mask ...",
     false},
    {"SaveUncompressedPTX1", &TForm1::SaveUncompressedPTX1, "SaveUncompressedPTX1",
     "Uncompressed PTX ...", false},
    {"SaveCompressedPTX1", &TForm1::SaveCompressedPTX1, "SaveCompressedPTX1", "Compressed PTX ...",
     false},
    {"InvertAlpha1", &TForm1::InvertAlpha1, "InvertAlpha1", "Invert Alpha", false},
    {"ClearAlpha1", &TForm1::ClearAlpha1, "ClearAlpha1", "Clear Alpha", false},
    {"About1", &TForm1::About1, "About1", "About", true},
    {"ImportBMPRGB", &TForm1::ImportBMPRGB, "ImportBMPRGB", "Import BMP Image", true},
    {"ImportBMPA", &TForm1::ImportBMPA, "ImportBMPA", "Import BMP Mask", false},
    {"ImportTGAImageMask1", &TForm1::ImportTGAImageMask1, "ImportTGAImageMask1",
     "Import TGA Image/Mask", true},
    {"N1", &TForm1::N1, "N1", "\u00a0- ", false},
    {"ExportBMPRGB", &TForm1::ExportBMPRGB, "ExportBMPRGB", "Export BMP Image", false},
    {"ExportBMPA", &TForm1::ExportBMPA, "ExportBMPA", "Export BMP Mask", false},
    {"ExportTGA", &TForm1::ExportTGA, "ExportTGA", "Export TGA Image/Mask", false},
    {"N2", &TForm1::N2, "N2", " - ", false},
    {"InvertA", &TForm1::InvertA, "InvertAlpha1", "Invert Alpha", false},
    {"ClearA", &TForm1::ClearA, "ClearAlpha1", "Clear Alpha", false},
};

using MainWindowStates = FormTest;

// Runs over the whole table on a form no command has touched yet. SCOPED_TRACE adds the row's name
// to each failure, as the expectations alone do not tell which command was being checked.
TEST_F(MainWindowStates, EveryCommandStartsWithItsCaptionAndState) {
    for (const CommandRow& row : kStartCommands) {
        SCOPED_TRACE(row.name);
        // A pointer to member is applied to the raw pointer, because the standard smart pointers
        // offer no ->* of their own.
        QAction* action = form.get()->*row.member;
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->objectName(), row.objectName);
        // Looking the name up again must lead back to the same object. For the InvertA row the
        // lookup of "InvertAlpha1" has to return the very action the InvertA member holds, which
        // shows that one action serves both names.
        EXPECT_EQ(form->findChild<QAction*>(row.objectName), action);
        // The captions are decoded as UTF-8 because the one of N1 begins with a no-break space,
        // which takes two bytes there.
        EXPECT_EQ(action->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(action->isEnabled(), row.enabled);
        // This holds for N1 and N2 too: the dividers are ordinary disabled actions with a text,
        // not Qt separators.
        EXPECT_FALSE(action->isSeparator());
    }
}

// Gives the text a user reads on a control, whatever its class, so that one table can cover them
// all. The classes tried are not derived from one another, so the order of the casts does not
// matter.
QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        return button->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        return box->title();
    }
    if (const auto* spin = qobject_cast<const QSpinBox*>(widget)) {
        // The number is turned into text to fit the table: a spin box at 0 matches the row text
        // "0".
        return QString::number(spin->value());
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) {
        return memo->toPlainText();
    }
    // No row expects this text, so a control of a class not handled above fails its comparison
    // instead of passing as empty.
    return QStringLiteral("<no text>");
}

// `shown` means not explicitly hidden, which can be checked even when the form itself is not on
// the screen.
struct ControlRow {
    const char* name;
    const char* text;
    bool enabled;
    bool shown;
};

// Before a file is opened the three fade edits and the two save buttons are disabled, and Memo1 is
// the one control listed that is hidden. The spaces inside the texts are part of what is compared.
const ControlRow kStartControls[] = {
    {"GroupBox1", "  File Name  ", true, true},
    {"Label1", "Size - ___x___ RGBA", true, true},
    {"Label5", "MipMap levels", true, true},
    {"LabelCom", "Compression", true, true},
    {"GroupBox2", "  Settings  ", true, true},
    {"LabelR", "   -", true, true},
    {"LabelG", "   -", true, true},
    {"LabelB", "   -", true, true},
    {"Label6", "Written Fade color", true, true},
    {"EditR", "", false, true},
    {"EditG", "", false, true},
    {"EditB", "", false, true},
    {"Label10", "Actual Fade color", true, true},
    {"SpinMM", "0", true, true},
    {"Label2", "Number of MipMap levels (0 for default)", true, true},
    {"SaveCPTX", "Save compressed PTX", false, true},
    {"SavePTX", "Save uncompressed PTX", false, true},
    {"Label4", " No RGB ", true, true},
    {"Label3", " No Alpha ", true, true},
    {"Memo1", "Memo1", true, false},
};

TEST_F(MainWindowStates, EveryLabelEditAndButtonStartsWithItsTextAndState) {
    EXPECT_EQ(form->windowTitle(), "Texmill");
    for (const ControlRow& row : kStartControls) {
        SCOPED_TRACE(row.name);
        const auto* control = form->findChild<QWidget*>(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(textOf(control), QString::fromUtf8(row.text));
        EXPECT_EQ(control->isEnabled(), row.enabled);
        // isHidden() is used because isVisible() is also false for a child whose window has not
        // been shown.
        EXPECT_EQ(!control->isHidden(), row.shown);
    }
}

// Both limits are enforced by the controls themselves, without an error: setText cuts what is too
// long, so "12345" becomes "123", and setValue moves a number outside the range to the nearer end.
TEST_F(MainWindowStates, FadeEditsHoldThreeCharactersAndTheSpinBoxStaysWithin0To100) {
    for (QLineEdit* edit : {form->EditR, form->EditG, form->EditB}) {
        edit->setText(QStringLiteral("12345"));
        EXPECT_EQ(edit->text(), "123") << edit->objectName().toStdString();
    }
    // One value above the range, one below it and one inside: 150 becomes 100, -1 becomes 0 and 7
    // stays 7. The last pair shows that the box still takes a normal value after being clamped.
    const std::pair<int, int> spinCases[] = {{150, 100}, {-1, 0}, {7, 7}};
    for (const auto& [typed, kept] : spinCases) {
        form->SpinMM->setValue(typed);
        EXPECT_EQ(form->SpinMM->value(), kept) << typed;
    }
}

// An empty `parent` stands for the form's central widget. In the label table just the left and top
// of `geometry` are compared, so width and height are 0 there.
struct PlaceRow {
    const char* name;
    const char* parent;
    QRect geometry;
};

// Left, top, width, height in client pixels, inside the parent named.
const PlaceRow kLayout[] = {
    {"DriveComboBox1", "", {3, 1, 129, 19}},  {"DirectoryListBox1", "", {3, 23, 169, 140}},
    {"FileListBox1", "", {3, 166, 169, 214}}, {"GroupBox1", "", {176, 0, 127, 89}},
    {"GroupBox2", "", {308, 0, 253, 89}},     {"EditR", "GroupBox2", {8, 32, 33, 21}},
    {"EditG", "GroupBox2", {48, 32, 33, 21}}, {"EditB", "GroupBox2", {88, 32, 33, 21}},
    {"SpinMM", "GroupBox2", {8, 58, 49, 22}}, {"SaveCPTX", "", {567, 30, 129, 26}},
    {"SavePTX", "", {567, 63, 129, 26}},      {"Bevel2", "", {176, 94, 258, 258}},
    {"Image2", "", {177, 95, 256, 256}},      {"Bevel1", "", {439, 94, 258, 258}},
    {"Image3", "", {440, 95, 256, 256}},      {"Memo1", "", {328, 200, 217, 177}},
};

// Labels are sized by their text; only where they start is fixed.
const PlaceRow kLabelPlaces[] = {
    {"Label1", "GroupBox1", {8, 20, 0, 0}},   {"Label5", "GroupBox1", {8, 38, 0, 0}},
    {"LabelCom", "GroupBox1", {8, 56, 0, 0}}, {"LabelR", "GroupBox2", {8, 16, 0, 0}},
    {"LabelG", "GroupBox2", {48, 16, 0, 0}},  {"LabelB", "GroupBox2", {88, 16, 0, 0}},
    {"Label6", "GroupBox2", {128, 16, 0, 0}}, {"Label10", "GroupBox2", {128, 35, 0, 0}},
    {"Label2", "GroupBox2", {59, 61, 0, 0}},  {"Label4", "", {281, 217, 0, 0}},
    {"Label3", "", {543, 217, 0, 0}},
};

TEST_F(MainWindowStates, ControlsSitWhereTheLayoutPutsThem) {
    const QWidget* client = form->centralWidget();
    // Checked with ASSERT, since the positions below are only worth comparing when the client area
    // has the size they were laid out for.
    ASSERT_EQ(client->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
    // The first character decides: an empty name gives the client area, any other name is looked
    // up. A parent that is not found gives null, which then differs from the control's real parent
    // and fails the row.
    const auto parentOf = [&](const char* name) {
        return *name ? form->findChild<QWidget*>(name) : client;
    };
    for (const PlaceRow& row : kLayout) {
        SCOPED_TRACE(row.name);
        const auto* control = form->findChild<QWidget*>(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), parentOf(row.parent));
        EXPECT_EQ(control->geometry(), row.geometry);
    }
    for (const PlaceRow& row : kLabelPlaces) {
        SCOPED_TRACE(row.name);
        const auto* control = form->findChild<QLabel*>(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), parentOf(row.parent));
        // The size of a label is left out because it depends on the font in use.
        EXPECT_EQ(control->pos(), row.geometry.topLeft());
    }
}

TEST_F(MainWindowStates, WindowHasAFixedSizeAndNoMaximiseButton) {
    // The menu bar above the client area, the status bar below it.
    const int barsHeight =
        form->menuBar()->sizeHint().height() + form->statusBar()->sizeHint().height();
    // Equal minimum and maximum sizes leave nothing to resize. The bars' heights vary with style
    // and font and so come from their size hints, while the client's share is written out as 700 x
    // 383, which catches a change of the form's own constants.
    EXPECT_EQ(form->minimumSize(), QSize(700, 383 + barsHeight));
    EXPECT_EQ(form->maximumSize(), QSize(700, 383 + barsHeight));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
}

// Writes a real separator as "<separator>", so that it can't be confused with the dividers that
// are plain actions with a text such as " - ".
QStringList captionsOf(const QList<QAction*>& actions) {
    QStringList captions;
    for (const QAction* action : actions) {
        captions << (action->isSeparator() ? QStringLiteral("<separator>") : action->text());
    }
    return captions;
}

TEST_F(MainWindowStates, MenuBarHoldsTheCommandsInOrder) {
    const QList<QAction*> top = form->menuBar()->actions();
    EXPECT_EQ(captionsOf(top), QStringList({"Import", "Export", "Save", "Edit", "About"}));
    // The size comparison is an ASSERT because the lines below index up to top[4], and the failed
    // EXPECT above would not stop the test.
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top[4], form->About1);
    EXPECT_EQ(top[4]->menu(), nullptr) << "About acts at once, without a submenu";

    // Keyed by the form's own menu objects, so the menus on the bar must be these very objects and
    // not others with the same captions.
    const std::map<QMenu*, QStringList> submenus = {
        {form->Load1, {"BMP Image ...", "BMP Mask ...", "TGA Image/Mask ...", "Picture ..."}},
        {form->Save1, {"BMP Image ...", "BMP Mask ...", "TGA Image/Mask ..."}},
        {form->Save3, {"Uncompressed PTX ...", "Compressed PTX ..."}},
        {form->Edit1, {"Invert Alpha", "Clear Alpha"}},
    };
    // Covers the first four headings. The fifth, About, has no menu and was checked above.
    for (int i = 0; i < 4; ++i) {
        QMenu* menu = top[i]->menu();
        ASSERT_NE(menu, nullptr) << top[i]->text().toStdString();
        // Without this check an unknown menu would make submenus.at() throw, and the failure would
        // not name the heading.
        ASSERT_TRUE(submenus.count(menu)) << top[i]->text().toStdString();
        EXPECT_EQ(captionsOf(menu->actions()), submenus.at(menu));
        EXPECT_TRUE(top[i]->isEnabled());
    }
}

TEST_F(MainWindowStates, PopupHoldsTheActionsInOrderWithDisabledTextDividers) {
    const QList<QAction*> items = form->PopupMenu1->actions();
    EXPECT_EQ(captionsOf(items),
              QStringList({"Import BMP Image", "Import BMP Mask", "Import TGA Image/Mask",
                           QStringLiteral("\u00a0- "), "Export BMP Image", "Export BMP Mask",
                           "Export TGA Image/Mask", " - ", "Invert Alpha", "Clear Alpha"}));
    // Guards the indexing below, which goes up to items[9].
    ASSERT_EQ(items.size(), 10);
    for (int divider : {3, 7}) {
        EXPECT_FALSE(items[divider]->isEnabled());
    }
    // Alike captions, one command: the popup shares the Edit menu's actions.
    EXPECT_EQ(items[8], form->Edit1->actions()[0]);
    // Being the same objects, the popup's entries follow the Edit menu's state without any code to
    // keep the two in step.
    EXPECT_EQ(items[9], form->Edit1->actions()[1]);
}

// Every item an action group may switch, with where to read its state.
struct Switchable {
    // The state is read by a function that takes the form, so a list built once gives the current
    // state at each call instead of the one at the time of building.
    const char* name;
    std::function<bool(const TForm1&)> enabled;
};

// Works for actions and widgets alike, since both have isEnabled(). The lambda keeps the pointer
// to member and not the object.
template <typename Widget>
Switchable widgetItem(const char* name, Widget* TForm1::*member) {
    return {name, [member](const TForm1& f) { return (f.*member)->isEnabled(); }};
}

// Lists 27 items: the 22 command rows and five widgets. Commands that belong to no group are
// included on purpose, so that a group switching too much is noticed.
std::vector<Switchable> allSwitchables() {
    std::vector<Switchable> items;
    for (const CommandRow& row : kStartCommands) {
        items.push_back(widgetItem(row.name, row.member));
    }
    items.push_back(widgetItem("SavePTX", &TForm1::SavePTX));
    items.push_back(widgetItem("SaveCPTX", &TForm1::SaveCPTX));
    items.push_back(widgetItem("EditR", &TForm1::EditR));
    items.push_back(widgetItem("EditG", &TForm1::EditG));
    items.push_back(widgetItem("EditB", &TForm1::EditB));
    return items;
}

// `members` holds names as allSwitchables() spells them. A command reachable through two members,
// such as InvertA and InvertAlpha1, must be listed under both, because both report the change.
struct GroupRow {
    ActionGroup group;
    const char* label;
    QStringList members;
};

// The lists do not overlap and hold 19 names. With the six commands that are enabled from the
// start and the two dividers they account for all 27 switchable items, so a new command needs a
// place in one of these sets.
const GroupRow kGroups[] = {
    {ActionGroup::Save,
     "save",
     {"SavePTX", "SaveCPTX", "SaveUncompressedPTX1", "SaveCompressedPTX1"}},
    {ActionGroup::MaskImport, "mask import", {"ImportBMPA", "LoadBMPMask1"}},
    {ActionGroup::ImageExport, "image export", {"ExportBMPRGB", "SaveBMPImage1"}},
    {ActionGroup::TgaExport, "TGA export", {"ExportTGA", "SaveTGAImageMask1"}},
    {ActionGroup::AlphaEdit, "alpha edit", {"InvertA", "InvertAlpha1", "ClearA", "ClearAlpha1"}},
    {ActionGroup::MaskExport, "mask export", {"ExportBMPA", "SaveBMPMask1"}},
    {ActionGroup::FadeEdits, "fade edits", {"EditR", "EditG", "EditB"}},
};

TEST_F(MainWindowStates, EachGroupSwitchesExactlyItsMembers) {
    const std::vector<Switchable> items = allSwitchables();
    // Switching all groups off before each row removes what the previous row enabled; otherwise
    // its members would still be on and count as extra.
    const auto groupsOff = [&] {
        for (const GroupRow& row : kGroups) {
            form->setGroupEnabled(row.group, false);
        }
    };
    for (const GroupRow& row : kGroups) {
        SCOPED_TRACE(row.label);
        groupsOff();
        form->setGroupEnabled(row.group, true);
        for (const Switchable& item : items) {
            // These six belong to no group, so they keep their enabled state from the start
            // throughout.
            const bool alwaysOn = QStringList({"LoadBMPImage1", "LoadTGAImageMask1", "LoadPicture1",
                                               "About1", "ImportBMPRGB", "ImportTGAImageMask1"})
                                      .contains(item.name);
            // For "mask import" eight of the 27 items must be on, the six above plus ImportBMPA
            // and LoadBMPMask1, and the other 19 off.
            EXPECT_EQ(item.enabled(*form), alwaysOn || row.members.contains(item.name))
                << item.name;
        }
    }
}

// The members of the alpha edit and mask export groups together: six names for four actions, as
// the popup shares two. The mask import is not among them, since a mask can also be brought in for
// an image without alpha.
const QStringList kAlphaItems = {"InvertA",     "InvertAlpha1", "ClearA",
                                 "ClearAlpha1", "ExportBMPA",   "SaveBMPMask1"};

// The calls are made in both orders, and the later one has to decide the result.
TEST_F(MainWindowStates, EnableAndDisableAlphaSwitchTheSixAlphaItemsAndTheLabel) {
    struct Case {
        const char* label;
        void (TForm1::*first)();
        void (TForm1::*second)();
        bool enabled;
    };
    const Case cases[] = {
        {"DisableAlpha then EnableAlpha", &TForm1::DisableAlpha, &TForm1::EnableAlpha, true},
        {"EnableAlpha then DisableAlpha", &TForm1::EnableAlpha, &TForm1::DisableAlpha, false},
    };
    const std::vector<Switchable> items = allSwitchables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A mixed state before, so neither call can pass by doing nothing.
        form->InvertAlpha1->setEnabled(true);
        form->ExportBMPA->setEnabled(false);
        form->Label3->setVisible(!c.enabled);
        // Taken after the mixed state is set and before the calls, so that the 21 items outside
        // kAlphaItems can be held to the state they had.
        std::map<std::string, bool> before;
        for (const Switchable& item : items) {
            before[item.name] = item.enabled(*form);
        }

        (form.get()->*c.first)();
        (form.get()->*c.second)();

        for (const Switchable& item : items) {
            const bool expected = kAlphaItems.contains(item.name) ? c.enabled : before[item.name];
            EXPECT_EQ(item.enabled(*form), expected) << item.name;
        }
        // The " No Alpha " label is the opposite of the alpha commands: hidden when they are
        // enabled, shown when they are disabled.
        EXPECT_EQ(form->Label3->isHidden(), c.enabled);
        EXPECT_FALSE(form->Label4->isHidden()) << "\" No RGB \" is not theirs to switch";
    }
}

}  // namespace
}  // namespace texmill::test
