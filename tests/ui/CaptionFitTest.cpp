// With the program's font every caption fits its control: the start texts
// and the longest texts the commands later write, on labels, buttons, group
// boxes, edits, the spin box, the browser rows and the About box.
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOption>

#include "FormFixture.h"
#include "app/TAboutForm.h"
#include "ui/FileBrowser.h"
#include "ui/PreviewCanvas.h"

namespace texmill::test {
namespace {

TEST(ProgramFont, IsTheInstalledCondensedDejaVuFace) {
    const QFontInfo info(programFont());
    EXPECT_EQ(info.family(), "DejaVu Sans Condensed")
        << "the font is missing; install fonts-dejavu-extra";
    EXPECT_EQ(info.pixelSize(), 10);
}

// The horizontal room a line edit has for its text, as QLineEdit paints it.
int textRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    constexpr int kLineEditMargin = 2;  // each side, inside the contents
    return contents.marginsRemoved(edit->textMargins()).width() - 2 * kLineEditMargin;
}

// Fits inside its parent, clear of a group box's frame line on the right.
void expectInsideParent(const QWidget* widget, int clearance) {
    const QWidget* parent = widget->parentWidget();
    EXPECT_LE(widget->geometry().right(), parent->width() - 1 - clearance);
    EXPECT_LE(widget->geometry().bottom(), parent->height() - 1 - clearance);
}

struct LabelRow {
    const char* name;
    QStringList texts;  // at start and the longest later ones
};

const LabelRow kFormLabels[] = {
    {"Label1", {"Size - ___x___ RGBA", "Size - 2048x2048 RGBA", "Size - 2048x2048 RGB"}},
    {"Label5", {"MipMap levels", "12 MipMap levels"}},
    {"LabelCom", {"Compression", "Uncompressed", "DXT5 compressed", "DXT1 compressed"}},
    {"LabelR", {"   -", "255"}},
    {"LabelG", {"   -", "255"}},
    {"LabelB", {"   -", "255"}},
    {"Label6", {"Written Fade color"}},
    {"Label10", {"Actual Fade color"}},
    {"Label2", {"Number of MipMap levels (0 for default)"}},
    {"Label4", {" No RGB "}},
    {"Label3", {" No Alpha "}},
};

using CaptionFit = FormTest;

TEST_F(CaptionFit, EveryLabelOfTheWindowHoldsItsLongestText) {
    for (const LabelRow& row : kFormLabels) {
        SCOPED_TRACE(row.name);
        const auto* label = form->findChild<QLabel*>(row.name);
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString& text : row.texts) {
            EXPECT_LE(metrics.horizontalAdvance(text), label->contentsRect().width())
                << text.toStdString();
        }
        EXPECT_GE(label->height(), metrics.height());
        const bool inGroupBox = qobject_cast<const QGroupBox*>(label->parentWidget()) != nullptr;
        expectInsideParent(label, inGroupBox ? 1 : 0);
    }
    // The two notes over the previews stay within their preview.
    EXPECT_TRUE(form->Image2->geometry().contains(form->Label4->geometry()));
    EXPECT_TRUE(form->Image3->geometry().contains(form->Label3->geometry()));
}

TEST_F(CaptionFit, ButtonCaptionsFitTheirButtons) {
    for (const QPushButton* button : {form->SaveCPTX, form->SavePTX}) {
        SCOPED_TRACE(button->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width());
    }
}

TEST_F(CaptionFit, GroupBoxCaptionsFitAndStayAboveTheirContents) {
    for (const QGroupBox* box : {form->GroupBox1, form->GroupBox2}) {
        SCOPED_TRACE(box->title().toStdString());
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.rect = box->rect();
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, box);
        EXPECT_GE(caption.width(), box->fontMetrics().horizontalAdvance(box->title()));
        EXPECT_LT(caption.right(), box->width());
        for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_GT(child->y(), caption.bottom()) << child->objectName().toStdString();
        }
    }
}

TEST_F(CaptionFit, EditsAndTheSpinBoxShowTheirWidestValues) {
    for (const QLineEdit* edit : {form->EditR, form->EditG, form->EditB}) {
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(QStringLiteral("255")), textRoom(edit))
            << edit->objectName().toStdString();
    }
    const auto* spinText = form->SpinMM->findChild<QLineEdit*>();
    ASSERT_NE(spinText, nullptr);
    EXPECT_LE(spinText->fontMetrics().horizontalAdvance(QStringLiteral("100")), textRoom(spinText));
}

TEST_F(CaptionFit, BrowserRowsAreTallEnoughForTheFont) {
    struct Row {
        QListWidget* list;
        int height;
    };
    create({"a.ptx", "sub/"});
    form->browser().showFolder(folder.path());
    for (const Row& row : {Row{form->DirectoryListBox1, 16}, Row{form->FileListBox1, 13}}) {
        SCOPED_TRACE(row.list->objectName().toStdString());
        ASSERT_GT(row.list->count(), 0);
        EXPECT_EQ(row.list->sizeHintForRow(0), row.height);
        EXPECT_GE(row.height, row.list->fontMetrics().height());
    }
}

TEST_F(CaptionFit, AboutBoxTextsFitTheirPlaces) {
    TAboutForm about;
    about.showAbout();
    for (const QLabel* label : {about.LTitle, about.LVersi, about.Label3, about.About_Link}) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics metrics = label->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_GE(label->height(), metrics.height());
        expectInsideParent(label, 0);
    }
    // The description wraps within its width, above the dividing line.
    EXPECT_LE(about.LDescr->heightForWidth(240), about.Bevel1->y() - about.LDescr->y());
    EXPECT_LE(about.Label3->geometry().bottom(), about.About_Link->y());
}

}  // namespace
}  // namespace texmill::test
