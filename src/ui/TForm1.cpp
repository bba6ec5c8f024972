#include "ui/TForm1.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "interchange/PictureRead.h"
#include "ui/FileBrowser.h"
#include "ui/FileFollower.h"
#include "ui/PreviewCanvas.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "workspace/FileNames.h"
#include "workspace/FolderListing.h"
#include "workspace/TextureWorkspace.h"

namespace texmill {

namespace {

// The local path a link names, with the bytes of its percent-encoding kept
// as the system's bytes, so a name that is not UTF-8 is found again; empty
// for a link that is not a local file.
QString localPathOf(const QUrl& url) {
    if (!url.isLocalFile() || !url.host().isEmpty()) {
        return {};
    }
    return decodePath(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
}

}  // namespace

TForm1::TForm1(TextureWorkspace& workspace, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), workspace_(workspace), dialogs_(dialogs), runner_(dialogs, this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Texmill"));
    // Fixed size: minimise and close, but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    buildControls(client);
    buildMenus();
    // Where the file followed on disk reports, without a box.
    statusBar()->setSizeGripEnabled(false);
    setFixedSize(kClientWidth,
                 kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    move(screen()->availableGeometry().center() - rect().center());
    setAcceptDrops(true);

    browser_ = new FileBrowser(DriveComboBox1, DirectoryListBox1, FileListBox1, runner_, this);
    follower_ = new FileFollower(this);
    connect(follower_, &FileFollower::changed, this, [this] { ReloadOpenFile(); });
    connect(follower_, &FileFollower::vanished, this, [this](const QString& path) {
        statusBar()->showMessage(
            QStringLiteral("%1 is gone from the disk; the picture stays as it was read")
                .arg(QFileInfo(path).fileName()));
    });
    connect(browser_, &FileBrowser::fileChosen, this,
            [this](const QString& path) { runCommand([&] { OpenFile(path); }); });
    for (PreviewCanvas* preview : {Image2, Image3}) {
        connect(preview, &PreviewCanvas::mousePressed, this,
                [this, preview](Qt::MouseButton button, const QPoint& at) {
                    runCommand([&] { ShowMenu(preview, button, at); });
                });
    }
    // Each preview opens the loupe on what it shows: the colours, or the
    // alpha as grey when the image has alpha to show.
    connect(Image2, &PreviewCanvas::doubleClicked, this,
            [this] { runCommand([&] { OpenLoupe(Channels::Rgb); }); });
    connect(Image3, &PreviewCanvas::doubleClicked, this, [this] {
        runCommand([&] { OpenLoupe(workspace_.HasAlpha ? Channels::AlphaGrey : Channels::Rgb); });
    });
}

TForm1::~TForm1() = default;

void TForm1::Form1Init(const QString& firstArgument) {
    // A file named on the command line (a file manager passes the one it
    // opens, in whatever letter case it has) is shown in the browser when
    // its folder lists it, and opened either way: whatever cannot be opened
    // is told with the open command's own message.
    QString toOpen = firstArgument;
    if (!firstArgument.isEmpty() && isTextureName(firstArgument)) {
        try {
            browser_->selectFile(firstArgument);
            toOpen = browser_->selectedPath();
        } catch (const CommandError&) {
            // Not in a list the browser shows; the open says why.
        }
    }
    workspace_.ProgramFolder = QCoreApplication::applicationDirPath();
    if (!workspace_.ProgramFolder.endsWith(QLatin1Char('/'))) {
        workspace_.ProgramFolder += QLatin1Char('/');
    }
    workspace_.PreviewRect = PreviewRect{};
    workspace_.RgbPreview = QImage(0, 0, QImage::Format_BGR888);
    workspace_.AlphaPreview = QImage(0, 0, QImage::Format_BGR888);

    if (!toOpen.isEmpty()) {
        runCommand([&] { OpenFile(toOpen); });
    }
}

void TForm1::DropFiles(const QList<QUrl>& urls) {
    if (urls.size() != 1) {
        throw CommandError("Drop one file at a time");
    }
    const QString path = localPathOf(urls.front());
    if (path.isEmpty()) {
        throw CommandError(
            ("Only files on this computer can be opened - " + urls.front().toDisplayString())
                .toStdString());
    }
    if (isTextureName(path)) {
        browser_->selectFile(path);
        OpenFile(browser_->selectedPath());
        return;
    }
    if (IsPictureName(path)) {
        // As the file list would refuse it: no folders, devices or pipes.
        if (!isRegularFile(encodePath(path))) {
            throw CommandError(("Invalid file name - " + path).toStdString());
        }
        ImportPicture(path);
        return;
    }
    throw CommandError(("Not a PTX, DDS or picture file - " + path).toStdString());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        return;
    }
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, urls = event->mimeData()->urls()] { runCommand([&] { DropFiles(urls); }); },
        Qt::QueuedConnection);
}

bool TForm1::runCommand(const std::function<void()>& command) const {
    return runner_.run(command);
}

void TForm1::AboutClick() {
    emit aboutRequested();
}

void TForm1::ShowMenu(QObject* sender, Qt::MouseButton button, const QPoint& globalPosition) {
    if (button != Qt::RightButton) {
        return;
    }
    if (sender == Image2 || sender == Image3) {
        PopupMenu1->popup(globalPosition);
    }
}

void TForm1::setGroupEnabled(ActionGroup group, bool enabled) {
    QList<QAction*> actions;
    QList<QWidget*> widgets;
    switch (group) {
        case ActionGroup::Save:
            widgets = {SavePTX, SaveCPTX};
            actions = {SaveUncompressedPTX1, SaveCompressedPTX1};
            break;
        case ActionGroup::MaskImport:
            actions = {ImportBMPA, LoadBMPMask1};
            break;
        case ActionGroup::ImageExport:
            actions = {ExportBMPRGB, SaveBMPImage1};
            break;
        case ActionGroup::TgaExport:
            actions = {ExportTGA, SaveTGAImageMask1};
            break;
        case ActionGroup::AlphaEdit:
            actions = {InvertAlpha1, ClearAlpha1};
            break;
        case ActionGroup::MaskExport:
            actions = {ExportBMPA, SaveBMPMask1};
            break;
        case ActionGroup::FadeEdits:
            widgets = {EditR, EditG, EditB};
            break;
    }
    for (QAction* action : actions) {
        action->setEnabled(enabled);
    }
    for (QWidget* widget : widgets) {
        widget->setEnabled(enabled);
    }
}

void TForm1::EnableAlpha() {
    setGroupEnabled(ActionGroup::AlphaEdit, true);
    setGroupEnabled(ActionGroup::MaskExport, true);
    Label3->hide();
}

void TForm1::DisableAlpha() {
    setGroupEnabled(ActionGroup::AlphaEdit, false);
    setGroupEnabled(ActionGroup::MaskExport, false);
    Label3->show();
}

}  // namespace texmill
