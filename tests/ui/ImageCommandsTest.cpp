// The commands that save, import, export and edit the image, driven through
// the window's actions on the scripted dialog seam: the bytes they write
// equal the shared file commands', the window ends in each command's state,
// round trips reproduce the grid, and a refused import or a bad fade colour
// changes nothing, the caption, the name and the target file included.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <vector>

#include "FormFixture.h"
#include "codecs/PtxWriter.h"
#include "codecs/TextureBuilder.h"
#include "codecs/check/TextureCheck.h"
#include "interchange/CompressedSave.h"
#include "interchange/ImageFiles.h"
#include "ui/FileBrowser.h"
#include "ui/PreviewCanvas.h"
#include "util/ByteSink.h"
#include "util/InputFile.h"
#include "workspace/FileNames.h"

#ifndef TEXMILL_NVDXT
#error "TEXMILL_NVDXT must name the built nvdxt.exe"
#endif

namespace texmill::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An uncompressed PTX of `width` x `height` whose pixels all differ.
Bytes patternedPtx(int width, int height, bool alpha) {
    // The array passed on holds four bytes per pixel, alpha included, whichever depth is chosen;
    // the depth is what tells an image with alpha from one without.
    PtxDescription d;
    d.type = 0;
    d.depth = alpha ? 32 : 24;
    d.width = width;
    d.height = height;
    Bytes bgra;
    for (int i = 0; i < width * height; ++i) {
        // The bytes wrap at 256. Pixel 1, for example, is 3, 6, 254, 9. The factors are odd, so a
        // channel runs through 256 values before it repeats: pixel 256 equals pixel 0, and a 16 x
        // 16 image is the largest without a repeat.
        bgra.insert(bgra.end(), {std::uint8_t(i * 3), std::uint8_t(i * 5 + 1),
                                 std::uint8_t(255 - i), std::uint8_t(i * 7 + 2)});
    }
    return BuildPtx(d, bgra);
}

// The inherited form merely records the files it is asked to open, so these tests build a plain
// TForm1 beside it whose commands really run. Both stand on the same workspace and dialogs, which
// lets a test check a command's effect in either.
class ImageCommandsTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        window = std::make_unique<TForm1>(workspace, dialogs);
        // The test's folder must be current before start-up runs. The empty argument selects and
        // opens nothing, so a test begins with no image. FormTest::TearDown puts the old current
        // folder back.
        QDir::setCurrent(folder.path());
        window->Form1Init(QString());
    }
    void TearDown() override {
        // The window goes before the base class restores the current folder and drops its own
        // form, the reverse of the order in SetUp.
        window.reset();
        FormTest::TearDown();
    }

    QString write(const QString& name, const Bytes& bytes) const {
        return folder.write(name, bytes);
    }
    QByteArray read(const QString& file) const {
        QFile in(file);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros cannot be used in a
        // function that returns a value. A file that does not open yields an empty array, and the
        // caller's comparison then fails too.
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        return in.readAll();
    }
    void open(const QString& file) {
        // A failure to open is looked for among the scripted error boxes, so a box left by an
        // earlier step fails here as well; clear dialogs.shown first where an error was expected.
        // The ASSERT leaves this helper, not the test that called it.
        window->runCommand([&] { window->OpenFile(file); });
        ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    }
    // The grid's bytes over the image, row by row.
    Bytes grid() const {
        Bytes cells;
        // Grid rows and columns count from 1. Just the part the image covers is taken, at four
        // bytes per pixel: 16 x 8 gives 512 bytes.
        for (int r = 1; r <= workspace.ImageHeight; ++r) {
            const auto row = workspace.PixelGrid.cells(r, 1, workspace.ImageWidth);
            cells.insert(cells.end(), row.begin(), row.end());
        }
        return cells;
    }
    // Only the colour bytes, or only the alpha bytes, of grid().
    static Bytes channels(const Bytes& cells, bool alpha) {
        Bytes picked;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Alpha is the fourth byte of a pixel. With alpha true, indexes 3, 7, 11 and so on are
            // taken; with false, 0, 1, 2, 4, 5, 6 and so on.
            if ((i % 4 == 3) == alpha) {
                picked.push_back(cells[i]);
            }
        }
        return picked;
    }

    std::unique_ptr<TForm1> window;
};

TEST_F(ImageCommandsTest, SaveUncompressedWritesTheWritersBytesAndKeepsTheListPosition) {
    // The two widths differ, 8 here and 16 for c.ptx, so that the image width at the end tells
    // which file is open.
    write("b.ptx", patternedPtx(8, 8, true));
    const QString c = write("c.ptx", patternedPtx(16, 8, true));
    // The files were written after start-up, so the list has to be read again before c.ptx can be
    // selected in it.
    window->browser().refreshFiles();
    window->runCommand([&] { window->browser().selectFile(c); });
    open(c);
    window->SpinMM->setValue(1);
    // Blanks around a number are accepted: these fields must read as 1, 2 and 3, the fade colour
    // given to the writer below.
    window->EditR->setText(" 1");
    window->EditG->setText("2 ");
    window->EditB->setText("3");

    // The answer is queued before the trigger, because the command asks its dialog while trigger()
    // is still running.
    dialogs.saveAnswers.push_back(path("a.ptx"));
    window->SaveUncompressedPTX1->trigger();
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    const auto asked = dialogs.of(ScriptedDialogs::Kind::SaveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "PTX files (*.ptx)");
    EXPECT_EQ(asked[0].presetName, "c.ptx");

    MemorySink expected;
    // The expected bytes come from the shared writer, run on the same workspace with the values
    // set in the window: 1 from SpinMM and the three fade fields.
    WriteUncompressedPTX(workspace, {1, FadeColour{1, 2, 3}}, expected);
    const QByteArray saved = read(path("a.ptx"));
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), expected.bytes());

    // c.ptx was the second entry; the new a.ptx sorts first, so the second
    // entry is now b.ptx, selected without being opened.
    EXPECT_EQ(window->FileListBox1->count(), 3);
    EXPECT_EQ(window->browser().selectedPath(), path("b.ptx"));
    EXPECT_EQ(workspace.ImageWidth, 16) << "the list's new selection was opened";
}

TEST_F(ImageCommandsTest, ABadFadeColourIsRefusedBeforeAnyFileIsCreated) {
    open(write("t.ptx", patternedPtx(8, 8, true)));
    // The target exists beforehand with three known bytes, so truncating it would show as plainly
    // as writing a texture into it.
    const QString target = write("keep.ptx", {1, 2, 3});
    // Empty, not a number, above a byte's range and below it.
    for (const char* text : {"", "abc", "300", "-1"}) {
        dialogs.shown.clear();
        window->EditG->setText(QString::fromLatin1(text));
        // Assigning replaces the queue, so an answer that a refused command did not use cannot be
        // left over for the next round.
        dialogs.saveAnswers = {target};
        window->SavePTX->click();
        ASSERT_EQ(dialogs.errors().size(), 1u) << '"' << text << '"';
        EXPECT_TRUE(dialogs.errors()[0].text.contains("green"))
            << dialogs.errors()[0].text.toStdString();
        EXPECT_EQ(read(target), QByteArray("\x01\x02\x03", 3)) << '"' << text << '"';
    }
}

TEST_F(ImageCommandsTest, TgaImportsShowTheirImageAndSwitchTheAlphaCommands) {
    open(write("t.ptx", patternedPtx(16, 16, true)));
    // Taken before the exports, since the later imports are compared with it.
    const Bytes before = grid();
    // Export with alpha, then without (after Clear Alpha), and import both.
    dialogs.saveAnswers = {path("with.tga")};
    window->ExportTGA->trigger();
    // Clearing alpha changes what the next export writes, not the grid, so both files come from
    // the same pixels.
    window->ClearA->trigger();
    dialogs.saveAnswers = {path("without.tga")};
    window->SaveTGAImageMask1->trigger();
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    // An 18-byte TGA header and then the pixels: 1042 bytes at four bytes per pixel, 786 at three.
    EXPECT_EQ(read(path("with.tga")).size(), 18 + 16 * 16 * 4);
    EXPECT_EQ(read(path("without.tga")).size(), 18 + 16 * 16 * 3);

    // An image of another size, name and depth comes between, so the import has to change them all
    // back and cannot pass by doing nothing.
    open(write("other.ptx", patternedPtx(8, 8, false)));
    dialogs.openAnswers = {path("with.tga")};
    window->LoadTGAImageMask1->trigger();
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    EXPECT_EQ(grid(), before);
    EXPECT_TRUE(workspace.HasAlpha);
    EXPECT_EQ(workspace.TextureName, "with");
    EXPECT_EQ(window->GroupBox1->title(), " with ");
    EXPECT_EQ(window->Label1->text(), "Size - 16x16 RGBA");
    EXPECT_EQ(window->LabelCom->text(), "Uncompressed");
    EXPECT_TRUE(window->InvertAlpha1->isEnabled() && window->ExportBMPA->isEnabled());
    EXPECT_TRUE(window->Label3->isHidden());

    // This import must follow the one with alpha. It leaves the fourth bytes as they are, so they
    // match the original only because with.tga has just put them there.
    dialogs.openAnswers = {path("without.tga")};
    window->ImportTGAImageMask1->trigger();
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    EXPECT_EQ(channels(grid(), false), channels(before, false));
    EXPECT_EQ(channels(grid(), true), channels(before, true))
        << "a 24-bit import keeps alpha bytes";
    EXPECT_FALSE(workspace.HasAlpha);
    EXPECT_EQ(window->Label1->text(), "Size - 16x16 RGB");
    EXPECT_FALSE(window->InvertAlpha1->isEnabled() || window->ExportBMPA->isEnabled());
    EXPECT_FALSE(window->Label3->isHidden());
    EXPECT_TRUE(window->ExportTGA->isEnabled()) << "a 24-bit import leaves the TGA export alone";
}

TEST_F(ImageCommandsTest, BmpImageThenMaskFromAnEmptyWindowMakeTheImageWithAlpha) {
    // The files come from an image opened in another window of the same run.
    open(write("t.ptx", patternedPtx(16, 8, true)));
    const Bytes picture = grid();
    // These two files are made by the file commands directly; the window's own exports are tested
    // elsewhere in this suite.
    ExportBmpFile(workspace, BmpLayer::Image, encodePath(path("t.bmp")));
    ExportBmpFile(workspace, BmpLayer::Mask, encodePath(path("t_A.bmp")));

    // A second workspace gives the second window no image at all, while the scripted dialogs are
    // shared, so answers and errors are still found in the same place.
    TextureWorkspace fresh;
    TForm1 empty(fresh, dialogs);
    empty.Form1Init(QString());
    dialogs.openAnswers = {path("t.bmp")};
    empty.LoadBMPImage1->trigger();
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    EXPECT_EQ(empty.Label1->text(), "Size - 16x8 RGB");
    EXPECT_EQ(empty.Label5->text(), "0 MipMap levels");
    EXPECT_TRUE(empty.ImportBMPA->isEnabled() && empty.SavePTX->isEnabled());
    EXPECT_TRUE(empty.ExportBMPRGB->isEnabled());

    dialogs.openAnswers = {path("t_A.bmp")};
    // The mask goes onto the image already loaded: it turns the RGB image into RGBA and leaves its
    // size alone.
    empty.ImportBMPA->trigger();
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    EXPECT_TRUE(fresh.HasAlpha);
    EXPECT_EQ(empty.Label1->text(), "Size - 16x8 RGBA");
    EXPECT_TRUE(empty.InvertAlpha1->isEnabled() && empty.SaveBMPMask1->isEnabled());
    // Alpha gained this way enables the BMP mask export, but the TGA exports stay disabled.
    EXPECT_FALSE(empty.ExportTGA->isEnabled() || empty.SaveTGAImageMask1->isEnabled());
    Bytes joined;
    // grid() reads the fixture's workspace, so the second one is collected by hand, 8 rows of 16
    // pixels.
    for (int r = 1; r <= 8; ++r) {
        const auto row = fresh.PixelGrid.cells(r, 1, 16);
        joined.insert(joined.end(), row.begin(), row.end());
    }
    EXPECT_EQ(joined, picture);
}

TEST_F(ImageCommandsTest, ExportsOfferTheTextureNameAndWriteTheFileCommandsBytes) {
    open(write("stone.ptx", patternedPtx(8, 8, true)));
    struct Case {
        QAction* action;
        const char* filter;
        const char* preset;
        BmpLayer layer;
        bool tga;
    };
    // The preset is the texture's name with the format's extension, and the mask adds _A before
    // it. The layer of the TGA row is not used.
    const std::vector<Case> cases = {
        {window->ExportBMPRGB, "24bit BMP files (*.bmp)", "stone.bmp", BmpLayer::Image, false},
        {window->SaveBMPMask1, "24bit BMP files (*.bmp)", "stone_A.bmp", BmpLayer::Mask, false},
        {window->ExportTGA, "TGA files (*.tga)", "stone.tga", BmpLayer::Image, true},
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        // The answer has no extension, and the result is read back under that very name, so the
        // command must write to the path as it was given.
        dialogs.saveAnswers = {path("out")};
        c.action->trigger();
        ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, c.filter);
        EXPECT_EQ(dialogs.shown[0].presetName, c.preset);
        if (c.tga) {
            ExportTgaFile(workspace, encodePath(path("expected")));
        } else {
            ExportBmpFile(workspace, c.layer, encodePath(path("expected")));
        }
        EXPECT_EQ(read(path("out")), read(path("expected"))) << c.preset;
    }
    dialogs.shown.clear();
    // An empty path is how the script cancels a dialog.
    dialogs.saveAnswers = {QString()};
    window->ExportTGA->trigger();
    EXPECT_TRUE(dialogs.errors().empty()) << "a cancelled export is no error";
}

TEST_F(ImageCommandsTest, RefusedImportsChangeNothingTheCaptionAndNameIncluded) {
    open(write("kept.ptx", patternedPtx(16, 16, true)));
    const Bytes before = grid();
    const QString label = window->Label1->text();
    // A bare 18-byte header with no pixels after it. Type 2 is uncompressed true colour; width and
    // height are two bytes each, low byte first, so the zeros left in 13 and 15 make 100 x 8.
    Bytes tga(18, 0);
    tga[2] = 2;
    tga[12] = 100;  // 100 x 8 is not an import size
    tga[14] = 8;
    tga[16] = 24;
    const QString wrongTga = write("wrong.tga", tga);
    const QString emptyBmp = write("empty.bmp", {});
    struct Case {
        QAction* action;
        QString file;
    };
    const std::vector<Case> cases = {
        {window->LoadTGAImageMask1, wrongTga},
        {window->LoadBMPImage1, emptyBmp},
        {window->LoadBMPMask1, emptyBmp},
    };
    for (const Case& c : cases) {
        // Clearing here makes the count below that of a single import. It also means that after
        // the loop errors() holds the last case alone, the mask import of empty.bmp, whose text is
        // then compared.
        dialogs.shown.clear();
        dialogs.openAnswers = {c.file};
        c.action->trigger();
        EXPECT_EQ(dialogs.errors().size(), 1u) << c.file.toStdString();
        EXPECT_EQ(workspace.TextureName, "kept");
        EXPECT_EQ(window->GroupBox1->title(), " kept ");
        EXPECT_EQ(window->Label1->text(), label);
        EXPECT_EQ(grid(), before);
        EXPECT_TRUE(workspace.HasAlpha);
    }
    EXPECT_EQ(dialogs.errors()[0].text,
              "empty.bmp: The file is too short for a BMP header: it needs 32 bytes but has only 0 "
              "bytes.");
}

TEST_F(ImageCommandsTest, InvertTwiceRestoresAlphaAndClearOnlyHidesIt) {
    open(write("t.ptx", patternedPtx(16, 16, true)));
    const Bytes before = grid();
    // QImage shares its data until one side is written to, so this copy keeps the old picture when
    // the preview is redrawn.
    const QImage preview = workspace.AlphaPreview;
    window->InvertA->trigger();
    const Bytes inverted = grid();
    // From the first alpha byte in steps of one pixel. An alpha of 2 becomes 253, and the second
    // inversion makes it 2 again.
    for (std::size_t a = 3; a < before.size(); a += 4) {
        ASSERT_EQ(inverted[a], 255 - before[a]);
    }
    EXPECT_EQ(channels(inverted, false), channels(before, false));
    // The other action for the same command, so that the pair is tested in one round trip.
    window->InvertAlpha1->trigger();
    EXPECT_EQ(grid(), before);
    EXPECT_EQ(workspace.AlphaPreview, preview);

    window->ClearAlpha1->trigger();
    EXPECT_FALSE(workspace.HasAlpha);
    EXPECT_EQ(grid(), before) << "clearing alpha keeps the bytes";
    EXPECT_EQ(window->Label1->text(), "Size - 16x16 RGB");
    EXPECT_FALSE(window->Label3->isHidden());
    EXPECT_FALSE(window->InvertA->isEnabled() || window->ExportBMPA->isEnabled());
    // The display has to follow as well: Image3 is plain grey at this point once alpha is off.
    EXPECT_EQ(window->Image3->canvas().pixel(100, 100), qRgb(128, 128, 128));
    EXPECT_TRUE(window->SavePTX->isEnabled() && window->ExportTGA->isEnabled());
}

// Stands in for the compressor program: leaves the DDS it was given.
class ScriptedCompressor final : public Compressor {
public:
    explicit ScriptedCompressor(Bytes dds) : dds_(std::move(dds)) {}
    void compress(const QString& folder, const QString& tgaName) override {
        // Noted during the call, when a compressor needs its input: the command must have written
        // the TGA before it calls.
        seenTga = QFile::exists(QDir(folder).filePath(tgaName));
        // The result goes under the fixed output name in the folder that was passed in, where the
        // save command picks it up.
        QFile out(QDir(folder).filePath(QLatin1String(kCompressorOutput)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(dds_.data()), qint64(dds_.size()));
    }
    bool seenTga = false;

private:
    Bytes dds_;
};

TEST_F(ImageCommandsTest, CompressedSaveAsksForTheCompressorFirstThenCopiesItsBlocks) {
    open(write("t.ptx", patternedPtx(16, 16, true)));
    // The folder does not exist yet, so the compressor cannot be found. The closing slash matches
    // the form start-up gives ProgramFolder.
    workspace.ProgramFolder = path("program/");
    window->SaveCPTX->click();
    ASSERT_EQ(dialogs.shown.size(), 1u) << "the message comes before any dialog";
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(dialogs.shown[0].title, "File not found");
    EXPECT_EQ(dialogs.shown[0].text,
              "In order to save compressed PTX images you need \"nvdxt.exe\"");

    // An empty nvdxt.exe is enough to pass the search, because the factory set below supplies the
    // compressor that runs. The folder is named first so that it exists when the file is created
    // in it.
    create({"program/", "program/nvdxt.exe", "a.ptx"});
    window->browser().refreshFiles();
    window->runCommand([&] { window->browser().selectFile(path("a.ptx")); });
    // DXT5 takes 16 bytes per 4 x 4 block. The levels 16, 8, 4, 2 and 1 need 16, 4, 1, 1 and 1
    // blocks: 23 blocks, 368 bytes.
    Bytes blocks(16 * (16 + 4 + 1 + 1 + 1), 0x5A);
    const Bytes dds = BuildDds({16, 16, 5, "DXT5"}, blocks);
    ScriptedCompressor* used = nullptr;
    window->setCompressorFactory([&](const QString& program, WaitIndicator*) {
        EXPECT_EQ(program, path("program/nvdxt.exe"));
        auto compressor = std::make_unique<ScriptedCompressor>(dds);
        used = compressor.get();
        return std::unique_ptr<Compressor>(std::move(compressor));
    });
    dialogs.shown.clear();
    dialogs.saveAnswers = {path("c.ptx")};
    window->SaveCompressedPTX1->trigger();
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
    ASSERT_NE(used, nullptr);
    EXPECT_TRUE(used->seenTga);
    const QByteArray saved = read(path("c.ptx"));
    // 352 bytes: 16 at the start, then for both levels 8 bytes and the blocks, 256 for 16 x 16 and
    // 64 for 8 x 8. The three smaller levels of the DDS are left out.
    ASSERT_EQ(saved.size(), 16 + 8 + 16 * 16 + 8 + 16 * 4) << "5 DDS levels give 2";
    EXPECT_EQ(saved.at(0), 1);
    EXPECT_EQ(saved.at(12), 2);
    EXPECT_EQ(window->FileListBox1->count(), 3);
    // Unlike the uncompressed save, which selects whatever now stands at the old position, this
    // one ends with nothing selected, although a.ptx was selected before.
    EXPECT_TRUE(window->browser().selectedPath().isEmpty()) << "the selection is not restored";
}

// The real compressor behind the window's command, at sides no import
// makes but the readers take: every save ends without a message, check finds
// no error in the file, and it opens at the image's size.
TEST_F(ImageCommandsTest, CompressedSaveOfAnySizeWithTheRealCompressor) {
    create({"program/"});
    // The built compressor is linked under the name the command looks for in ProgramFolder, so the
    // default factory runs the real program.
    ASSERT_TRUE(QFile::link(QStringLiteral(TEXMILL_NVDXT), path("program/nvdxt.exe")));
    workspace.ProgramFolder = path("program/");
    // Sides below one block, sides that are no multiple of 4, and long thin images. 3 x 5, for
    // example, needs 1 x 2 blocks, and 7 x 300 needs 2 x 75.
    const std::vector<std::pair<int, int>> sides = {{1, 1},    {3, 5},    {12, 12},
                                                    {100, 40}, {2048, 2}, {7, 300}};
    for (const auto& [width, height] : sides) {
        const QString name = QStringLiteral("%1x%2").arg(width).arg(height);
        SCOPED_TRACE(name.toStdString());
        open(write(name + ".ptx", patternedPtx(width, height, true)));
        dialogs.saveAnswers = {path(name + "-c.ptx")};
        window->SaveCompressedPTX1->trigger();
        ASSERT_TRUE(dialogs.errors().empty()) << dialogs.errors()[0].text.toStdString();
        InputFile saved(encodePath(path(name + "-c.ptx")));
        const std::vector<Finding> findings = CheckTexture(saved, NamedAs::Ptx);
        // Warnings are allowed for such sizes; a finding of another severity fails, with its text
        // in the message.
        for (const Finding& finding : findings) {
            EXPECT_EQ(finding.severity, Severity::Warning) << finding.text;
        }
        // Opening the saved file replaces the source image in the workspace, so the size is now
        // the one read from the compressed file.
        open(path(name + "-c.ptx"));
        EXPECT_EQ(workspace.ImageWidth, width);
        EXPECT_EQ(workspace.ImageHeight, height);
    }
}

}  // namespace
}  // namespace texmill::test
