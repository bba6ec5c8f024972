// The open command driven through the window: labels, fade colours,
// previews, enabled commands and the timing line for each kind of file, and
// refusals that leave every part of the window and the workspace as it was.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>
#include <vector>

#include "FormFixture.h"
#include "codecs/TextureBuilder.h"
#include "ui/PreviewCanvas.h"
#include "workspace/FileNames.h"

namespace texmill::test {
namespace {

// Uncompressed level bytes B, G, R, A of a uniform picture.
std::vector<std::uint8_t> uniformBgra(int pixels, QRgb colour, std::uint8_t alpha) {
    std::vector<std::uint8_t> bytes;
    // The cast comes before the multiplication, so the byte count is worked out in std::size_t:
    // 256 x 128 pixels take 131072 bytes.
    bytes.reserve(static_cast<std::size_t>(pixels) * 4);
    for (int i = 0; i < pixels; ++i) {
        bytes.insert(bytes.end(), {std::uint8_t(qBlue(colour)), std::uint8_t(qGreen(colour)),
                                   std::uint8_t(qRed(colour)), alpha});
    }
    return bytes;
}

// Builds a file of one colour and one alpha, so that the expected preview pixels and the measured
// fade colour are simply that colour. Depth 24 still stores four bytes a pixel; the depth alone
// makes the reader treat the picture as having no alpha.
std::vector<std::uint8_t> uncompressedPtx(int width, int height, QRgb colour, std::uint8_t alpha,
                                          std::uint8_t depth = 32) {
    PtxDescription d;
    d.type = 0;
    d.depth = depth;
    d.width = width;
    d.height = height;
    // A fixed number whatever the size, though the bytes of just one level follow. The label test
    // expects it back as "7 MipMap levels".
    d.levelCount = 7;
    // Differs from the picture colours used in the tests, so the written fade colour cannot be
    // mistaken for the measured one.
    d.fade = {10, 20, 30};
    return BuildPtx(d, uniformBgra(width * height, colour, alpha));
}

// One colour block whose endpoints are both `rgb565`: every texel that colour.
std::vector<std::uint8_t> solidBlocks(int blocks, std::uint16_t rgb565, bool withAlpha,
                                      std::uint8_t alpha = 0) {
    // All index bits are zero, so each texel takes the first endpoint. The alpha half is uniform
    // for DXT5 with any value, because both its endpoints are `alpha`; read as DXT3 the same bytes
    // are uniform for alpha 0, the value the DXT3 case uses.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < blocks; ++i) {
        if (withAlpha) {
            bytes.insert(bytes.end(), {alpha, alpha, 0, 0, 0, 0, 0, 0});
        }
        // The 565 value is stored low byte first: 0xF800 becomes 00 F8.
        const auto lo = std::uint8_t(rgb565), hi = std::uint8_t(rgb565 >> 8);
        bytes.insert(bytes.end(), {lo, hi, lo, hi, 0, 0, 0, 0});
    }
    return bytes;
}

// The type is left at its default, which the label test expects to read as DXT5. At 16 x 16 the
// top level has 4 x 4 = 16 blocks, the number that test passes to solidBlocks().
PtxDescription packedDxt5Description() {
    PtxDescription d;
    d.width = 16;
    d.height = 16;
    d.levelCount = 3;
    d.fade = {7, 8, 9};
    return d;
}

// Adds a window of its own to the base fixture's workspace, dialogs and folder. Tests open files
// through open() and then read the window's controls, the two preview canvases and the dialogs
// that were recorded.
class OpenFileTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Built after the base SetUp, which has to provide the workspace and the dialogs first.
        window = std::make_unique<TForm1>(workspace, dialogs);
        window->Form1Init(QString());
    }
    void TearDown() override {
        // The window goes before the base class tears down what the window was built on.
        window.reset();
        FormTest::TearDown();
    }

    QString write(const QString& name, const std::vector<std::uint8_t>& bytes) const {
        return folder.write(name, bytes);
    }

    // Opens through the window's one command path, as a click in the list does.
    void open(const QString& file) {
        window->runCommand([&] { window->OpenFile(file); });
    }

    // The coordinates are pixels of the 256 x 256 preview, not of the texture, so a small texture
    // can be probed at (255, 255) as well.
    QRgb colourAt(int x, int y) const { return window->Image2->canvas().pixel(x, y); }
    QRgb alphaAt(int x, int y) const { return window->Image3->canvas().pixel(x, y); }

    std::unique_ptr<TForm1> window;
};

// `written` is compared with the three fade labels and `measured` with the three fade edits, each
// joined with spaces. `alpha` decides the state of the alpha commands and whether " No Alpha " is
// hidden.
struct LabelCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* size;
    const char* compression;
    const char* mipLevels;
    const char* written;   // R G B
    const char* measured;  // R G B
    bool alpha;
};

// A 4x4 DDS with the DX10 extension naming `dxgi`.
std::vector<std::uint8_t> dx10Dds(std::uint32_t dxgi, const std::vector<std::uint8_t>& blocks) {
    // Size and level count stay at their defaults, 4 x 4 and one level, so a single block is all
    // the data a case needs.
    DdsDescription d;
    d.code = "DX10";
    d.dx10 = Dx10Description{dxgi};
    return BuildDds(d, blocks);
}

TEST_F(OpenFileTest, LabelsFadeColoursAndAlphaStatesFollowTheFile) {
    // BC4/BC5 channel blocks with both endpoints at the value: every index
    // gives it.
    const std::vector<std::uint8_t> red200 = {200, 200, 0, 0, 0, 0, 0, 0};
    // Two channel blocks in a row make one BC5 block, red first and then green, hence the expected
    // "200 50 0". The BC4 case uses the red block alone and expects it in all three channels.
    std::vector<std::uint8_t> redGreen = red200;
    redGreen.insert(redGreen.end(), {50, 50, 0, 0, 0, 0, 0, 0});
    // The masks split 16 bits into 5, 6 and 5. The case supplies 32 bytes of 0xFF, which is 16
    // pixels of two bytes with each channel at its maximum, hence "255 255 255".
    DdsDescription r5g6b5;
    // The count and character form is needed for four zero bytes; a literal "\0" would convert to
    // an empty string.
    r5g6b5.code = std::string(4, '\0');
    r5g6b5.pixelFlags = 0x40;
    r5g6b5.bitCount = 16;
    r5g6b5.masks[0] = 0xF800;
    r5g6b5.masks[1] = 0x07E0;
    r5g6b5.masks[2] = 0x001F;
    const std::vector<LabelCase> cases = {
        {"uncompressed with alpha", uncompressedPtx(256, 128, qRgb(40, 50, 60), 200),
         "Size - 256x128 RGBA", "Uncompressed", "7 MipMap levels", "10 20 30", "40 50 60", true},
        {"uncompressed depth 24", uncompressedPtx(8, 8, qRgb(1, 2, 3), 0, 24), "Size - 8x8 RGB",
         "Uncompressed", "7 MipMap levels", "10 20 30", "1 2 3", false},
        {"DDS DXT1", BuildDds({8, 4, 4, "DXT1"}, solidBlocks(2, 0xF800, false)), "Size - 8x4 RGB",
         "DXT1 compressed", "4 MipMap levels", "0 0 0", "248 0 0", false},
        {"DDS DXT3", BuildDds({4, 4, 1, "DXT3"}, solidBlocks(1, 0x001F, true)), "Size - 4x4 RGBA",
         "DXT3 compressed", "1 MipMap levels", "0 0 0", "0 0 248", true},
        {"packed PTX DXT5",
         BuildPackedPtx(packedDxt5Description(), solidBlocks(16, 0x07E0, true, 255)),
         "Size - 16x16 RGBA", "DXT5 compressed", "3 MipMap levels", "7 8 9", "0 252 0", true},
        {"DDS DX10 BC1", dx10Dds(71, solidBlocks(1, 0xF800, false)), "Size - 4x4 RGB",
         "DXT1 compressed", "1 MipMap levels", "0 0 0", "248 0 0", false},
        {"DDS BC7, reserved blocks", dx10Dds(98, std::vector<std::uint8_t>(16)), "Size - 4x4 RGBA",
         "BC7 compressed", "1 MipMap levels", "0 0 0", "0 0 0", true},
        {"DDS BC4", dx10Dds(80, red200), "Size - 4x4 RGB", "BC4 compressed", "1 MipMap levels",
         "0 0 0", "200 200 200", false},
        {"DDS BC5", dx10Dds(83, redGreen), "Size - 4x4 RGB", "BC5 compressed", "1 MipMap levels",
         "0 0 0", "200 50 0", false},
        {"DDS R5G6B5", BuildDds(r5g6b5, std::vector<std::uint8_t>(32, 0xFF)), "Size - 4x4 RGB",
         "Uncompressed", "1 MipMap levels", "0 0 0", "255 255 255", false},
    };
    // All ten cases go through the same window, so each open also has to replace what the one
    // before left. Files with and without alpha follow each other in both directions, which tests
    // enabling as well as disabling.
    for (const auto& c : cases) {
        // The DDS cases are written under the .ptx name too: the content decides how a file is
        // read, not its extension.
        open(write(QStringLiteral("case.ptx"), c.bytes));
        // A refused file would leave the previous case's values in place, so the test stops here
        // and shows the reason. The message is evaluated only on failure, when errors()[0] exists.
        ASSERT_TRUE(dialogs.errors().empty())
            << c.name << ": " << dialogs.errors()[0].text.toStdString();
        EXPECT_EQ(window->GroupBox1->title(), " case ") << c.name;
        EXPECT_EQ(window->Label1->text(), c.size) << c.name;
        EXPECT_EQ(window->LabelCom->text(), c.compression) << c.name;
        EXPECT_EQ(window->Label5->text(), c.mipLevels) << c.name;
        EXPECT_EQ(
            QStringList({window->LabelR->text(), window->LabelG->text(), window->LabelB->text()})
                .join(' '),
            c.written)
            << c.name;
        // Block colours are widened by shifting: 0xF800 has red 31, and 31 x 8 gives 248; 0x07E0
        // has green 63, and 63 x 4 gives 252. The uncompressed 5-6-5 case reaches the full 255
        // instead.
        EXPECT_EQ(QStringList({window->EditR->text(), window->EditG->text(), window->EditB->text()})
                      .join(' '),
                  c.measured)
            << c.name;
        EXPECT_TRUE(window->EditR->isEnabled() && window->EditB->isEnabled()) << c.name;
        EXPECT_EQ(window->InvertAlpha1->isEnabled(), c.alpha) << c.name;
        EXPECT_EQ(window->ClearA->isEnabled(), c.alpha) << c.name;
        EXPECT_EQ(window->SaveBMPMask1->isEnabled(), c.alpha) << c.name;
        EXPECT_EQ(window->Label3->isHidden(), c.alpha) << c.name << ": \" No Alpha \"";
        EXPECT_TRUE(window->Label4->isHidden()) << c.name << ": \" No RGB \"";
        // These commands need a picture but no alpha, so they are expected to be enabled in each
        // case. The mask import is among them, which lets a picture without alpha be given one.
        for (QAction* command :
             {window->SaveUncompressedPTX1, window->SaveCompressedPTX1, window->ImportBMPA,
              window->LoadBMPMask1, window->ExportBMPRGB, window->SaveBMPImage1, window->ExportTGA,
              window->SaveTGAImageMask1}) {
            EXPECT_TRUE(command->isEnabled())
                << c.name << ": " << command->objectName().toStdString();
        }
        EXPECT_TRUE(window->SavePTX->isEnabled() && window->SaveCPTX->isEnabled()) << c.name;
    }
}

// The files are opened one after another in the same window, and their order matters: each picture
// is chosen so that remains of the one before would show in a pixel that is checked.
TEST_F(OpenFileTest, PreviewsClearThePreviousAreaAndDrawIntoTheRefittedOne) {
    const QRgb grey = qRgb(128, 128, 128);
    open(write("square.ptx", uncompressedPtx(8, 8, qRgb(255, 0, 0), 255)));
    EXPECT_EQ(colourAt(0, 0), qRgb(255, 0, 0));
    // The 8 x 8 picture is stretched over the whole square, so its last corner has the picture's
    // colour too.
    EXPECT_EQ(colourAt(255, 255), qRgb(255, 0, 0));
    EXPECT_EQ(alphaAt(128, 128), qRgb(255, 255, 255));

    // 512 x 128 covers the top 256 x 64; the rest of the square is cleared.
    open(write("wide.ptx", uncompressedPtx(512, 128, qRgb(0, 0, 255), 0)));
    EXPECT_EQ(colourAt(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(colourAt(255, 63), qRgb(0, 0, 255));
    // Row 63 is the last of the picture and row 64 the first below it. It was red after the first
    // file, so grey here proves the clearing.
    EXPECT_EQ(colourAt(0, 64), grey);
    EXPECT_EQ(colourAt(255, 255), grey);
    // Alpha 0 is drawn as black, which sets it apart from the grey of an area nothing was drawn
    // into.
    EXPECT_EQ(alphaAt(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(alphaAt(10, 100), grey);

    // A picture without alpha leaves the cleared alpha preview grey.
    open(write("square24.ptx", uncompressedPtx(4, 4, qRgb(0, 255, 0), 99, 24)));
    EXPECT_EQ(colourAt(255, 255), qRgb(0, 255, 0));
    // This pixel was black after the previous file. The alpha bytes of 99 in the file must not
    // appear, as depth 24 carries no alpha.
    EXPECT_EQ(alphaAt(10, 10), grey);
    EXPECT_EQ(alphaAt(255, 255), grey);

    // A texture 2048 times as wide as high is a line one pixel high, and
    // one as tall as wide a column one pixel wide.
    struct Line {
        // `first` and `last` are the ends of the drawn line, and `beyond` is the nearest pixel
        // that must have stayed clear.
        int width, height;
        QPoint first, last, beyond;
    };
    // Scaled to 256, the short side would be 1/8 of a pixel, so it has to be held at one for
    // anything to be seen.
    for (const Line& line :
         {Line{2048, 1, {0, 0}, {255, 0}, {0, 1}}, Line{1, 2048, {0, 0}, {0, 255}, {1, 0}}}) {
        SCOPED_TRACE(line.width);
        open(write("line.ptx", uncompressedPtx(line.width, line.height, qRgb(9, 99, 199), 77)));
        // A side of exactly 2048 is still accepted; the refusal test below uses 2049.
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(colourAt(line.first.x(), line.first.y()), qRgb(9, 99, 199));
        EXPECT_EQ(colourAt(line.last.x(), line.last.y()), qRgb(9, 99, 199));
        EXPECT_EQ(alphaAt(line.last.x(), line.last.y()), qRgb(77, 77, 77));
        EXPECT_EQ(colourAt(line.beyond.x(), line.beyond.y()), grey);
        EXPECT_EQ(colourAt(255, 255), grey);
    }
}

TEST_F(OpenFileTest, EachOpenAppendsOneTimingLine) {
    const QString file = write("a.ptx", uncompressedPtx(4, 4, qRgb(1, 2, 3), 4));
    open(file);
    open(file);
    const QStringList lines = window->Memo1->toPlainText().split('\n');
    // The memo's starting text and one line for each of the two opens. Opening the same file again
    // counts as a full open and is timed again.
    ASSERT_EQ(lines.size(), 3) << window->Memo1->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "Memo1");
    // The time differs from run to run, so only the form of the line is checked, including the two
    // spaces after "Draw".
    const QRegularExpression timing(QStringLiteral("^Draw  -?\\d+ms$"));
    EXPECT_TRUE(timing.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_TRUE(timing.match(lines[2]).hasMatch()) << lines[2].toStdString();
}

// `exact` decides two things at once: whether the whole text or just its start is compared, and
// which kind of dialog must have been shown.
struct RefusalCase {
    const char* name;
    const char* file;
    std::vector<std::uint8_t> bytes;
    const char* message;  // the exact text, or the start of it after the file name
    bool exact;           // and then shown as a plain message, not an error box
};

TEST_F(OpenFileTest, ARefusedFileLeavesTheWindowAndTheWorkspaceAsTheyWere) {
    // One pixel over the limit and with no pixel data at all. The message about the size is
    // expected, so the size must be checked before the missing data is noticed.
    PtxDescription big;
    big.type = 0;
    big.width = 2049;
    // A 16 x 16 level has 16 blocks, at least 128 bytes even at 8 bytes a block, and the case
    // supplies 40.
    PtxDescription truncated;
    truncated.width = 16;
    truncated.height = 16;
    const std::vector<RefusalCase> cases = {
        {"over 2048", "big.ptx", BuildPtx(big, {}), "Big images (2048+) are not supported", true},
        {"truncated blocks", "short.ptx", BuildPtx(truncated, std::vector<std::uint8_t>(40)),
         "short.ptx: ", false},
        {"neither kind", "other.dds", std::vector<std::uint8_t>(200, 'x'), "other.dds: ", false},
        {"DDS over 2048", "big.dds", BuildDds({16, 4000, 1, "DXT5"}, {}),
         "Big images (2048+) are not supported", true},
    };
    const QString good = write("good.ptx", uncompressedPtx(16, 8, qRgb(90, 80, 70), 60));
    for (const auto& c : cases) {
        dialogs.shown.clear();
        // Opened anew for each case, so that each refusal is measured against the same known
        // state.
        open(good);
        // Stands for a value the user has typed. A measured colour is at most 255, so finding
        // "300" afterwards proves that the refused open did not write to the edit.
        window->EditR->setText(QStringLiteral("300"));
        const ImageProperties properties = workspace.properties();
        // A QImage copy keeps its pixels when the original is painted on later, so these remain
        // the pictures from before the refused open.
        const QImage colour = window->Image2->canvas();
        const QImage alpha = window->Image3->canvas();
        const QString memo = window->Memo1->toPlainText();
        const PreviewRect rect = workspace.PreviewRect;

        open(write(c.file, c.bytes));

        // The size limit is a plain message; a damaged file or one of
        // another kind is an error.
        const auto errors = dialogs.shown;
        // Exactly one dialog of any kind, so a refusal cannot be reported twice. ASSERT is needed
        // because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].kind,
                  c.exact ? ScriptedDialogs::Kind::Message : ScriptedDialogs::Kind::Error)
            << c.name;
        EXPECT_EQ(errors[0].title, "Error") << c.name;
        if (c.exact) {
            EXPECT_EQ(errors[0].text, c.message) << c.name;
        } else {
            EXPECT_TRUE(errors[0].text.startsWith(c.message))
                << c.name << ": " << errors[0].text.toStdString();
        }
        EXPECT_EQ(workspace.properties(), properties) << c.name;
        EXPECT_EQ(workspace.TextureName, "good") << c.name;
        EXPECT_EQ(workspace.FileKind, Container::Ptx) << c.name;
        EXPECT_EQ(workspace.PreviewRect, rect) << c.name;
        EXPECT_EQ(window->GroupBox1->title(), " good ") << c.name;
        EXPECT_EQ(window->Label1->text(), "Size - 16x8 RGBA") << c.name;
        EXPECT_EQ(window->LabelR->text(), "10") << c.name;
        EXPECT_EQ(window->EditR->text(), "300") << c.name;
        EXPECT_EQ(window->Image2->canvas(), colour) << c.name;
        EXPECT_EQ(window->Image3->canvas(), alpha) << c.name;
        // The memo must not have grown either: a refused open adds no timing line.
        EXPECT_EQ(window->Memo1->toPlainText(), memo) << c.name;
        // Component 0 is the red of good.ptx, 90, so the pixels in the workspace are still those
        // of the last good file.
        EXPECT_EQ(workspace.PixelGrid.cell(1, 1)[0], 90) << c.name;
    }
}

// With no earlier file to fall back on, the labels, buttons and edits have to keep the values
// MainWindowStatesTest expects of a new window.
TEST_F(OpenFileTest, ARefusedFirstFileKeepsTheStartStates) {
    open(write("other.ptx", std::vector<std::uint8_t>(10, 9)));
    EXPECT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(window->Label1->text(), "Size - ___x___ RGBA");
    EXPECT_EQ(window->GroupBox1->title(), "  File Name  ");
    EXPECT_FALSE(window->SavePTX->isEnabled());
    EXPECT_FALSE(window->EditR->isEnabled());
    EXPECT_FALSE(window->Label4->isHidden());
}

// Names a file manager passes: any letter case, bytes that are not UTF-8
// (taken through decodePath as the program's start does), a newline, which
// the caption shows as '?' instead of splitting on it.
TEST_F(OpenFileTest, StartUpOpensTheTextureNamedOnTheCommandLine) {
    // `stored` is kept as raw bytes because one of the names is not valid UTF-8 and could not be
    // written as ordinary text.
    struct Case {
        const char* stored;  // the name's bytes on disk
        const char* caption;
    };
    const Case cases[] = {
        {"start.ptx", " start "},
        {"GRASS.PTX", " GRASS "},
        {"\xe9t\xe9.ptx", " ?t? "},
        {"line\nbreak.Dds", " line?break "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString file = QDir(folder.path()).filePath(decodePath(c.stored));
        const std::vector<std::uint8_t> bytes = uncompressedPtx(4, 4, qRgb(5, 6, 7), 8);
        // The file is created under the bytes encodePath() returns, so decoding and encoding have
        // to give back the same name or the window would not find the file.
        FILE* out = std::fopen(encodePath(file).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);

        TextureWorkspace other;
        ScriptedDialogs seen;
        // Each case starts a window of its own, as the program does. Declared after the workspace
        // and the dialogs, it is destroyed before them.
        TForm1 started(other, seen);
        started.Form1Init(file);
        EXPECT_TRUE(seen.errors().empty()) << seen.errors().front().text.toStdString();
        EXPECT_EQ(started.GroupBox1->title().toStdString(), c.caption);
        EXPECT_EQ(started.Label1->text(), "Size - 4x4 RGBA");
        EXPECT_EQ(started.Image2->canvas().pixel(100, 100), qRgb(5, 6, 7));
    }
}

TEST_F(OpenFileTest, AFirstArgumentThatCannotBeOpenedGetsTheOpenCommandsMessage) {
    // The trailing slash asks for a directory, so "folder.ptx" has a texture's extension but
    // cannot be read as a file.
    create({"notes.txt", "folder.ptx/"});
    // A name that looks like an option; it must be taken as a file name all the same and reach the
    // reader.
    write("-reverse", std::vector<std::uint8_t>(200, 1));
    struct Case {
        QString argument;
        QString message;
    };
    // A missing file and a missing folder give the same reason, while a directory is turned down
    // for not being a regular file. The full path is part of each expected text.
    const Case cases[] = {
        {path("missing.PTX"), "Cannot open " + path("missing.PTX") + ": No such file or directory"},
        {path("gone/a.ptx"), "Cannot open " + path("gone/a.ptx") + ": No such file or directory"},
        {path("folder.ptx"), "Cannot open " + path("folder.ptx") + ": not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        TextureWorkspace other;
        ScriptedDialogs seen;
        TForm1 started(other, seen);
        started.Form1Init(c.argument);
        ASSERT_EQ(seen.errors().size(), 1u);
        EXPECT_EQ(seen.errors()[0].text, c.message);
    }
    // Content that is no texture is refused by the reader, whatever its name.
    for (const QString& name : {QStringLiteral("notes.txt"), QStringLiteral("-reverse")}) {
        TextureWorkspace other;
        ScriptedDialogs seen;
        TForm1 started(other, seen);
        started.Form1Init(path(name));
        // Just the number of errors is compared here, not the reader's wording.
        EXPECT_EQ(seen.errors().size(), 1u) << name.toStdString();
    }
}

}  // namespace
}  // namespace texmill::test
