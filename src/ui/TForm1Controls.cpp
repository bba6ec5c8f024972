// The controls of the main window at their fixed client positions. Labels
// that commands rewrite reach to the next control or to the inner edge of
// their group box, so that longer texts show as far as the design leaves room
// for them; the two labels over the previews are black boxes sized to their
// text. The browser lists keep their row pitch of 16 and 13 pixels.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "ui/FileBrowser.h"
#include "ui/PreviewCanvas.h"
#include "ui/RowHeightDelegate.h"
#include "ui/TForm1.h"

namespace texmill {

namespace {

// Space a label keeps from the right edge of its group box, clear of the
// box's frame line.
constexpr int kFrameClearance = 2;

template <typename Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
              int width) {
    auto* created = new QLabel(text, parent);
    return place(created, name, left, top, width, created->sizeHint().height());
}

// A label reaching from `left` to the inner right edge of its group box.
QLabel* labelToEdge(QGroupBox* box, const char* name, const QString& text, int left, int top) {
    return label(box, name, text, left, top, box->width() - kFrameClearance - left);
}

QLabel* labelOverPreview(QWidget* parent, const char* name, const QString& text, int left,
                         int top) {
    auto* created = new QLabel(text, parent);
    created->setObjectName(QLatin1String(name));
    created->setAutoFillBackground(true);
    QPalette colours = created->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    created->setPalette(colours);
    created->adjustSize();
    created->move(left, top);
    return created;
}

QLineEdit* fadeEdit(QWidget* parent, const char* name, int left, int top) {
    auto* edit = place(new QLineEdit(parent), name, left, top, 33, 21);
    edit->setMaxLength(3);
    edit->setEnabled(false);
    // A file dragged over the edit is meant for the window, not as text.
    edit->setAcceptDrops(false);
    return edit;
}

QPushButton* saveButton(QWidget* parent, const char* name, const QString& caption, int top) {
    auto* button = place(new QPushButton(caption, parent), name, 567, top, 129, 26);
    button->setEnabled(false);
    return button;
}

QFrame* bevel(QWidget* parent, const char* name, int left, int top) {
    auto* frame = place(new QFrame(parent), name, left, top, 258, 258);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return frame;
}

// How far strokes reach beyond the font's ascent or descent, in pixels:
// accents on capitals ("É") rise above the ascent and the underscore
// sits below the descent, so a box of the font's height clips them and
// "a_b" reads "a b". The caption is centred in its box, so the box grows by
// this much at both ends.
int strokeOverhang(const QFontMetrics& metrics) {
    const QRect strokes = metrics.tightBoundingRect(QStringLiteral("\u00c9\u00c5\u00d6_gjpqy()|"));
    return std::max(
        {0, -strokes.top() - metrics.ascent(), strokes.bottom() + 1 - metrics.descent()});
}

// A group box whose frame line runs through the middle of its caption, with
// the caption's blanks keeping the line clear of the text; the children sit
// inside that frame at their designed positions. The caption box is tall
// enough for every stroke of a file name.
QGroupBox* groupBox(QWidget* parent, const char* name, const QString& caption, int left,
                    int width) {
    auto* box = place(new QGroupBox(caption, parent), name, left, 0, width, 89);
    const QFontMetrics metrics = box->fontMetrics();
    const int captionHeight = metrics.height() + 2 * strokeOverhang(metrics);
    box->setStyleSheet(
        QStringLiteral("QGroupBox { border: 2px groove palette(mid); margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 6px; "
                       "min-height: %2px; background-color: palette(window); }")
            .arg(captionHeight / 2)
            .arg(captionHeight));
    return box;
}

template <typename Delegate>
QListWidget* browserList(QWidget* parent, const char* name, int top, int height, int rowHeight) {
    auto* list = place(new QListWidget(parent), name, 3, top, 169, height);
    list->setItemDelegate(new Delegate(rowHeight, list));
    list->setUniformItemSizes(true);
    return list;
}

}  // namespace

void TForm1::buildControls(QWidget* client) {
    DriveComboBox1 = place(new QComboBox(client), "DriveComboBox1", 3, 1, 129, 19);
    DirectoryListBox1 = browserList<FolderListDelegate>(client, "DirectoryListBox1", 23, 140, 16);
    FileListBox1 = browserList<RowHeightDelegate>(client, "FileListBox1", 166, 214, 13);

    GroupBox1 = groupBox(client, "GroupBox1", QStringLiteral("  File Name  "), 176, 127);
    Label1 = labelToEdge(GroupBox1, "Label1", QStringLiteral("Size - ___x___ RGBA"), 8, 20);
    Label5 = labelToEdge(GroupBox1, "Label5", QStringLiteral("MipMap levels"), 8, 38);
    LabelCom = labelToEdge(GroupBox1, "LabelCom", QStringLiteral("Compression"), 8, 56);

    GroupBox2 = groupBox(client, "GroupBox2", QStringLiteral("  Settings  "), 308, 253);
    const QString notRead = QStringLiteral("   -");
    LabelR = label(GroupBox2, "LabelR", notRead, 8, 16, 40);
    LabelG = label(GroupBox2, "LabelG", notRead, 48, 16, 40);
    LabelB = label(GroupBox2, "LabelB", notRead, 88, 16, 40);
    Label6 = labelToEdge(GroupBox2, "Label6", QStringLiteral("Written Fade color"), 128, 16);
    EditR = fadeEdit(GroupBox2, "EditR", 8, 32);
    EditG = fadeEdit(GroupBox2, "EditG", 48, 32);
    EditB = fadeEdit(GroupBox2, "EditB", 88, 32);
    Label10 = labelToEdge(GroupBox2, "Label10", QStringLiteral("Actual Fade color"), 128, 35);
    SpinMM = place(new QSpinBox(GroupBox2), "SpinMM", 8, 58, 49, 22);
    SpinMM->setRange(0, 100);
    SpinMM->setValue(0);
    Label2 = labelToEdge(GroupBox2, "Label2",
                         QStringLiteral("Number of MipMap levels (0 for default)"), 59, 61);

    SaveCPTX = saveButton(client, "SaveCPTX", QStringLiteral("Save compressed PTX"), 30);
    SavePTX = saveButton(client, "SavePTX", QStringLiteral("Save uncompressed PTX"), 63);
    connect(SaveCPTX, &QPushButton::clicked, this,
            [this] { runCommand([this] { SaveCompressedPTX(); }); });
    connect(SavePTX, &QPushButton::clicked, this,
            [this] { runCommand([this] { SaveUncompressedPTX(); }); });

    Bevel2 = bevel(client, "Bevel2", 176, 94);
    Image2 = place(new PreviewCanvas(client), "Image2", 177, 95, 256, 256);
    Label4 = labelOverPreview(client, "Label4", QStringLiteral(" No RGB "), 281, 217);
    Bevel1 = bevel(client, "Bevel1", 439, 94);
    Image3 = place(new PreviewCanvas(client), "Image3", 440, 95, 256, 256);
    Label3 = labelOverPreview(client, "Label3", QStringLiteral(" No Alpha "), 543, 217);

    // A timing log of the opens that nobody reads; never shown.
    Memo1 = place(new QPlainTextEdit(QStringLiteral("Memo1"), client), "Memo1", 328, 200, 217, 177);
    Memo1->hide();
}

}  // namespace texmill
