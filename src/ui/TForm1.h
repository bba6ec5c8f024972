// The main window: file browser, the labels of what was read, the colour and
// alpha previews, the menu bar and the previews' actions popup. Every command
// runs through runCommand (the file browser's through the same
// CommandRunner), which catches and shows whatever the command throws; the
// one box a command shows itself is the compressed save's "File not found"
// when nvdxt.exe is missing, a check made before anything is asked or
// written. The loupe window shows its own failures in its panel. Menu bar and
// popup share a QAction where they name a command alike (Invert Alpha, Clear
// Alpha, so InvertA is InvertAlpha1 and ClearA is ClearAlpha1) and otherwise
// have two actions on one handler, switched together by ActionGroup. Controls
// are public members under their design names, which are also their object
// names.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "codecs/formats/BmpLayer.h"
#include "image/FadeColour.h"
#include "interchange/Compressor.h"
#include "ui/ActionGroup.h"
#include "ui/CommandRunner.h"
#include "workspace/ChannelImage.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace texmill {

class Dialogs;
class FileBrowser;
class FileFollower;
class LoupeWindow;
class PreviewCanvas;
class TextureWorkspace;

// What the export commands write.
enum class ExportFormat { BmpImage, BmpMask, Tga };

// How a command that replaced the image shows the alpha preview.
enum class AlphaView {
    Untouched,  // left as it was
    Shown,      // cleared, refilled and drawn; the alpha commands on
    Hidden,     // cleared to grey; the alpha commands off, " No Alpha " shown
};

// What a command that replaced the image shows, for ShowImage: the open
// shows everything, each import only what it replaced.
struct ImageView {
    // The new TextureName and caption; none keeps both.
    std::optional<QString> textureName;
    // Refill, clear and draw the colour preview, hide " No RGB " and measure
    // the fade colour.
    bool colour = true;
    AlphaView alpha = AlphaView::Untouched;
    // The mip-level label's new text; none keeps it.
    std::optional<QString> mipLevelsText;
    QString compressionText = QStringLiteral("Uncompressed");
    // Groups switched on.
    QList<ActionGroup> enabled;
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 700;
    static constexpr int kClientHeight = 383;

    TForm1(TextureWorkspace& workspace, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up, once, before the window is first shown. A `firstArgument`
    // whose extension is exactly ".ptx" or ".dds" is selected in the browser (a
    // refusal is shown and start-up goes on); then the workspace gets its
    // program folder, the full preview rectangle and two empty previews, and
    // a selected file is opened.
    void Form1Init(const QString& firstArgument);

    // Runs one command; see CommandRunner.
    bool runCommand(const std::function<void()>& command) const;

    // The open command for the file at `path`; runs whenever the user
    // selects another file in the list.
    virtual void OpenFile(const QString& path);
    // Files dropped on the window: one PTX or DDS file (any letter case, as
    // the file list shows them) is opened as a click in the file list opens
    // it: the browser moves to its folder and selects it, then it opens. One
    // picture (IsPictureName) is brought in by ImportPicture. Anything else
    // (several files, a file of another kind, a link that is not a local
    // file, a file the list would not show) throws CommandError and changes
    // nothing.
    void DropFiles(const QList<QUrl>& urls);
    // Brings in the picture at `path` as the TGA import brings in a file:
    // name and caption from the file's name (less its extension), the
    // labels, and alpha when the picture has it. Sides the game cannot take
    // (powers of two from 8 to 2048) bring a question that offers the
    // nearest ones; Cancel changes nothing.
    void ImportPicture(const QString& path);
    // The presenting half of the open and the imports: refits and refills
    // the previews, then shows what `view` names. The size label ends in
    // "RGBA" when the alpha preview is shown, else "RGB".
    void ShowImage(const ImageView& view);
    // Writes the image's average colour into the "Actual Fade color" edits
    // and enables them.
    void ComputeFog();
    void ImportBMPClick(BmpLayer layer);
    void ImportTGAClick();
    // Import > Picture ...: any picture convert reads, brought in by
    // ImportPicture, with a drop's question about sides.
    void ImportPictureClick();
    void ExportClick(ExportFormat format);
    void SaveCompressedPTX();
    void SaveUncompressedPTX();
    void InvertAlpha();
    void ClearAlpha();
    void AboutClick();
    // Pops up the actions menu at the pointer for a right button press on
    // either preview; any other button does nothing.
    void ShowMenu(QObject* sender, Qt::MouseButton button, const QPoint& globalPosition);
    // Opens the loupe on the image shown, in place of one already open;
    // with no image it does nothing. The file last opened gives the levels
    // while the image is still the file's.
    void OpenLoupe(Channels channels);
    LoupeWindow* loupe() const;
    // The open file changed on disk: it is read again as the open reads it,
    // the browser's selection kept and an open loupe given the new levels at
    // its level, zoom and place. What goes wrong (a refusal, a file that
    // vanished) is said in the status bar, never in a box: the edit is the
    // other program's, and the picture shown stays.
    void ReloadOpenFile();
    FileFollower& follower() const { return *follower_; }

    void setGroupEnabled(ActionGroup group, bool enabled);
    // Switch the alpha-edit and mask-export groups and the " No Alpha " label.
    void EnableAlpha();
    void DisableAlpha();

    // Makes the compressor the compressed save runs; by default the program
    // at `program` with the window's wait indicator. Tests put in their own.
    using CompressorFactory =
        std::function<std::unique_ptr<Compressor>(const QString& program, WaitIndicator* wait)>;
    void setCompressorFactory(CompressorFactory factory) {
        compressorFactory_ = std::move(factory);
    }
    // The compressor's time limit in seconds.
    int CompressorTimeLimit = ProcessCompressor::kDefaultTimeLimitSeconds;

    // The "Actual Fade color" edits as a colour; throws CommandError naming
    // the edit whose text is not a whole number from 0 to 255.
    FadeColour fadeFromEdits() const;

    FileBrowser& browser() const { return *browser_; }
    TextureWorkspace& workspace() const { return workspace_; }
    Dialogs& dialogs() const { return dialogs_; }

    QComboBox* DriveComboBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* LabelCom = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* LabelR = nullptr;
    QLabel* LabelG = nullptr;
    QLabel* LabelB = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* EditR = nullptr;
    QLineEdit* EditG = nullptr;
    QLineEdit* EditB = nullptr;
    QLabel* Label10 = nullptr;
    QSpinBox* SpinMM = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* SaveCPTX = nullptr;
    QPushButton* SavePTX = nullptr;
    QFrame* Bevel2 = nullptr;
    PreviewCanvas* Image2 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Bevel1 = nullptr;
    PreviewCanvas* Image3 = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    QMenu* Load1 = nullptr;
    QAction* LoadBMPImage1 = nullptr;
    QAction* LoadBMPMask1 = nullptr;
    QAction* LoadTGAImageMask1 = nullptr;
    QAction* LoadPicture1 = nullptr;
    // Closes the window on the desktop's Quit keys; in no menu.
    QAction* Quit1 = nullptr;
    QMenu* Save1 = nullptr;
    QAction* SaveBMPImage1 = nullptr;
    QAction* SaveBMPMask1 = nullptr;
    QAction* SaveTGAImageMask1 = nullptr;
    QMenu* Save3 = nullptr;
    QAction* SaveUncompressedPTX1 = nullptr;
    QAction* SaveCompressedPTX1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* InvertAlpha1 = nullptr;
    QAction* ClearAlpha1 = nullptr;
    QAction* About1 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* ImportBMPRGB = nullptr;
    QAction* ImportBMPA = nullptr;
    QAction* ImportTGAImageMask1 = nullptr;
    QAction* N1 = nullptr;
    QAction* ExportBMPRGB = nullptr;
    QAction* ExportBMPA = nullptr;
    QAction* ExportTGA = nullptr;
    QAction* N2 = nullptr;
    QAction* InvertA = nullptr;
    QAction* ClearA = nullptr;

signals:
    // The About command asks the About box to show itself.
    void aboutRequested();

protected:
    // A drag that carries links is taken, so that a drop of the wrong kind
    // of file is told rather than silently refused; the drop itself is
    // handled after the event returns, so the dragging program is never left
    // waiting behind a message box.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls(QWidget* client);
    void buildMenus();
    // A menu command whose triggering runs `handler` through runCommand.
    QAction* addCommand(const char* name, const QString& caption, bool enabled,
                        std::function<void()> handler);

    TextureWorkspace& workspace_;
    Dialogs& dialogs_;
    CompressorFactory compressorFactory_;
    CommandRunner runner_;
    FileBrowser* browser_ = nullptr;
    FileFollower* follower_ = nullptr;
    // The file the last successful open read, bytes as the system gave them.
    std::optional<std::string> openedFile_;
    QPointer<LoupeWindow> loupe_;
};

}  // namespace texmill
