// The menu bar and the actions popup of the previews, with their captions,
// order and enabled state at start. The popup's two dividers are disabled
// text items, not separators: a dash of text groups the items as clearly as
// a line and keeps the popup's height, which its position is fitted to.
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "ui/TForm1.h"

namespace texmill {

namespace {

// A menu and the action that represents it in the bar are two objects, so both get the name and a
// lookup by name can find either. The bar owns the menu.
QMenu* submenu(QMenuBar* bar, const char* name, const QString& title) {
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
}

// Being disabled, the item cannot be triggered, so it needs no handler.
QAction* divider(QMenu* popup, const char* name, const QString& text) {
    QAction* item = popup->addAction(text);
    item->setObjectName(QLatin1String(name));
    item->setEnabled(false);
    return item;
}

}  // namespace

// Makes a command that the window owns but that sits in no menu yet; buildMenus places it. The
// handler runs through runCommand, as the save buttons' handlers do, so a command behaves alike
// wherever it is started.
QAction* TForm1::addCommand(const char* name, const QString& caption, bool enabled,
                            std::function<void()> handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
    // The handler is moved into the connection and lives as long as it does; runCommand gets it
    // anew at each trigger. Passing the window as context ends the connection with the window.
    connect(action, &QAction::triggered, this,
            [this, handler = std::move(handler)] { runCommand(handler); });
    return action;
}

// Creates all the commands first and then arranges them. The menu bar and the popup mostly have
// separate actions for the same handler, because their captions differ, so a change of enabled
// state has to reach both. At the start only commands that need no loaded picture are enabled.
void TForm1::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    LoadBMPImage1 = addCommand("LoadBMPImage1", QStringLiteral("BMP Image ..."), true,
                               [this] { ImportBMPClick(BmpLayer::Image); });
    // Off until there is a picture for the mask to belong to; the image imports and OpenFile list
    // MaskImport among the groups to switch on.
    LoadBMPMask1 = addCommand("LoadBMPMask1", QStringLiteral("BMP Mask ..."), false,
                              [this] { ImportBMPClick(BmpLayer::Mask); });
    LoadTGAImageMask1 = addCommand("LoadTGAImageMask1", QStringLiteral("TGA Image/Mask ..."), true,
                                   [this] { ImportTGAClick(); });
    LoadPicture1 = addCommand("LoadPicture1", QStringLiteral("Picture ..."), true,
                              [this] { ImportPictureClick(); });
    SaveBMPImage1 = addCommand("SaveBMPImage1", QStringLiteral("BMP Image ..."), false,
                               [this] { ExportClick(ExportFormat::BmpImage); });
    SaveBMPMask1 = addCommand("SaveBMPMask1", QStringLiteral("BMP Mask ..."), false,
                              [this] { ExportClick(ExportFormat::BmpMask); });
    SaveTGAImageMask1 = addCommand("SaveTGAImageMask1", QStringLiteral("TGA Image/Mask ..."), false,
                                   [this] { ExportClick(ExportFormat::Tga); });
    // Calls the same method as the SavePTX button, so both routes share its checks and its dialog.
    SaveUncompressedPTX1 =
        addCommand("SaveUncompressedPTX1", QStringLiteral("Uncompressed PTX ..."), false,
                   [this] { SaveUncompressedPTX(); });
    SaveCompressedPTX1 = addCommand("SaveCompressedPTX1", QStringLiteral("Compressed PTX ..."),
                                    false, [this] { SaveCompressedPTX(); });
    InvertAlpha1 = addCommand("InvertAlpha1", QStringLiteral("Invert Alpha"), false,
                              [this] { InvertAlpha(); });
    ClearAlpha1 =
        addCommand("ClearAlpha1", QStringLiteral("Clear Alpha"), false, [this] { ClearAlpha(); });
    About1 = addCommand("About1", QStringLiteral("About"), true, [this] { AboutClick(); });

    // From here on come the popup's own actions, whose captions name the direction because the
    // popup has no Import or Export title above them.
    ImportBMPRGB = addCommand("ImportBMPRGB", QStringLiteral("Import BMP Image"), true,
                              [this] { ImportBMPClick(BmpLayer::Image); });
    ImportBMPA = addCommand("ImportBMPA", QStringLiteral("Import BMP Mask"), false,
                            [this] { ImportBMPClick(BmpLayer::Mask); });
    ImportTGAImageMask1 = addCommand("ImportTGAImageMask1", QStringLiteral("Import TGA Image/Mask"),
                                     true, [this] { ImportTGAClick(); });
    ExportBMPRGB = addCommand("ExportBMPRGB", QStringLiteral("Export BMP Image"), false,
                              [this] { ExportClick(ExportFormat::BmpImage); });
    ExportBMPA = addCommand("ExportBMPA", QStringLiteral("Export BMP Mask"), false,
                            [this] { ExportClick(ExportFormat::BmpMask); });
    ExportTGA = addCommand("ExportTGA", QStringLiteral("Export TGA Image/Mask"), false,
                           [this] { ExportClick(ExportFormat::Tga); });
    // Second names for the same two objects, not copies: enabling or disabling one changes the
    // Edit menu and the popup together.
    InvertA = InvertAlpha1;
    ClearA = ClearAlpha1;

    // The bar shows its menus in the order of these calls, and each menu its actions in list
    // order.
    Load1 = submenu(bar, "Load1", QStringLiteral("Import"));
    Load1->addActions({LoadBMPImage1, LoadBMPMask1, LoadTGAImageMask1, LoadPicture1});
    Save1 = submenu(bar, "Save1", QStringLiteral("Export"));
    Save1->addActions({SaveBMPImage1, SaveBMPMask1, SaveTGAImageMask1});
    Save3 = submenu(bar, "Save3", QStringLiteral("Save"));
    Save3->addActions({SaveUncompressedPTX1, SaveCompressedPTX1});
    Edit1 = submenu(bar, "Edit1", QStringLiteral("Edit"));
    Edit1->addActions({InvertAlpha1, ClearAlpha1});
    // Sits in the bar as a plain action, so a click runs it at once without opening a menu.
    bar->addAction(About1);

    // The desktop's keys where the menus have none; the captions stay.
    LoadPicture1->setShortcut(QKeySequence::Open);
    // Qt ignores the shortcut of a disabled action, so the save key does nothing until a picture
    // has enabled this command.
    SaveUncompressedPTX1->setShortcut(QKeySequence::Save);
    Quit1 = new QAction(QStringLiteral("Quit"), this);
    Quit1->setObjectName(QStringLiteral("Quit1"));
    Quit1->setShortcut(QKeySequence::Quit);
    connect(Quit1, &QAction::triggered, this, &QWidget::close);
    // Quit1 appears in no menu. A QAction's shortcut works only once the action belongs to a
    // widget, so without this line the key would be dead.
    addAction(Quit1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({ImportBMPRGB, ImportBMPA, ImportTGAImageMask1});
    // Starts with a no-break space where N2 has an ordinary one, so the two texts do not compare
    // equal.
    N1 = divider(PopupMenu1, "N1", QStringLiteral("\u00a0- "));
    PopupMenu1->addActions({ExportBMPRGB, ExportBMPA, ExportTGA});
    N2 = divider(PopupMenu1, "N2", QStringLiteral(" - "));
    // These are the Edit menu's own actions; Qt lets one action sit in several menus.
    PopupMenu1->addActions({InvertA, ClearA});
}

}  // namespace texmill
