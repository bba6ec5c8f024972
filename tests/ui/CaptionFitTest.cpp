// With the program's font every caption fits its control: the start texts
// and the longest texts the commands later write, on labels, buttons, group
// boxes, edits, the spin box, the browser rows and the About box; in width
// and in height, measured on what the controls draw, so underscores,
// descenders and underlines are seen whole.
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOption>
#include <QTest>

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

// The rows of `area` holding ink: pixels clearly unlike `background`.
struct InkRows {
    int top = -1;
    int bottom = -1;
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

InkRows inkRows(const QImage& image, const QRect& area, QColor background) {
    InkRows rows;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int difference = std::abs(pixel.red() - background.red()) +
                                   std::abs(pixel.green() - background.green()) +
                                   std::abs(pixel.blue() - background.blue());
            if (difference > 96) {
                rows.top = rows.top < 0 ? y : rows.top;
                rows.bottom = y;
                break;
            }
        }
    }
    return rows;
}

// How many rows `text` inks in `font` with nothing to clip it, underline
// and the underscore's stroke below the baseline included.
int unclippedInkHeight(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage canvas(metrics.horizontalAdvance(text) + 20, metrics.height() * 3, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, metrics.height() + metrics.ascent(), text);
    painter.end();
    return inkRows(canvas, canvas.rect(), Qt::white).height();
}

// What `widget` shows, as an image one pixel per device pixel.
QImage shown(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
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

TEST_F(CaptionFit, FileNameCaptionsShowEveryStrokeUnderscoresIncluded) {
    // The open writes " name " as the caption; names run from the
    // underscore's stroke below the baseline to capitals and accents above.
    const QStringList names = {" a_b ", " wall_01_gy ", " \u00c9T\u00c9_j ", " Q_ "};
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QGroupBox* box = form->GroupBox1;
    for (const QString& title : names) {
        SCOPED_TRACE(title.toStdString());
        box->setTitle(title);
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.rect = box->rect();
        option.text = title;
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, box);
        // The caption's columns down to the first control: only the caption
        // draws there.
        const QRect area(caption.left(), 0, caption.width(), form->Label1->y());
        EXPECT_EQ(inkRows(shown(box), area, box->palette().color(QPalette::Window)).height(),
                  unclippedInkHeight(box->font(), title));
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
    for (QLabel* label : {about.LTitle, about.LVersi, about.Label3, about.About_Link}) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics metrics = label->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_GE(label->height(), metrics.height());
        // Descenders ("g", "y", "p") and the link's underline are not cut off.
        EXPECT_EQ(
            inkRows(shown(label), label->rect(), label->palette().color(QPalette::Window)).height(),
            unclippedInkHeight(label->font(), label->text()));
        expectInsideParent(label, 0);
    }
    // The description wraps within its width, above the dividing line.
    EXPECT_LE(about.LDescr->heightForWidth(240), about.Bevel1->y() - about.LDescr->y());
    EXPECT_LE(about.Label3->geometry().bottom(), about.About_Link->y());
}

}  // namespace
}  // namespace texmill::test
