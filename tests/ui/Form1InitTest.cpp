// Start-up with the first command-line argument: which arguments select a
// file (and open it), which are refused with a message, and that start-up
// finishes its work in every case without hanging on a FIFO.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QListWidget>

#include "FormFixture.h"
#include "ui/FileBrowser.h"

namespace texmill::test {
namespace {

struct InitRow {
    const char* label;
    const char* argument;  // %T stands for the test's folder
    const char* selected;  // file selected and opened; "" for none
    const char* error;     // %A stands for the argument; "" for no box
};

const InitRow kArguments[] = {
    {"existing .ptx", "%T/stone.ptx", "stone.ptx", ""},
    {"relative path", "../stone.ptx", "stone.ptx", ""},
    {"extension in capitals", "%T/GRASS.PTX", "", ""},
    {"mixed-case extension", "%T/wood.Ptx", "", ""},
    {"existing .dds", "%T/sky.dds", "sky.dds", ""},
    {"DDS extension in capitals", "%T/CLOUD.DDS", "", ""},
    {"no argument", "", "", ""},
    {".ptx only in the folder's name", "%T/maps.ptx/readme", "", ""},
    {"missing file", "%T/missing.ptx", "", "Invalid file name - %A"},
    {"missing folder", "%T/gone/stone.ptx", "", "Folder not found - %T/gone"},
    {"FIFO", "%T/pipe.ptx", "", "Invalid file name - %A"},
};

void PrintTo(const InitRow& row, std::ostream* out) {
    *out << row.label;
}

class Form1Init : public FormTest, public ::testing::WithParamInterface<InitRow> {
protected:
    void SetUp() override {
        FormTest::SetUp();
        create({"stone.ptx", "GRASS.PTX", "wood.Ptx", "sky.dds", "CLOUD.DDS", "maps.ptx/",
                "maps.ptx/readme", "start/"});
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.ptx")).constData(), 0600), 0);
        // Start somewhere else than the files, as a user launching from a
        // neighbouring folder would.
        form->browser().showFolder(path("start"));
    }

    QString expand(const char* pattern, const QString& argument = {}) const {
        return QString::fromUtf8(pattern)
            .replace(QLatin1String("%T"), folder.path())
            .replace(QLatin1String("%A"), argument);
    }
};

TEST_P(Form1Init, TakesOnlyAnExistingLowerCasePtxOrDdsFileAndAlwaysFinishes) {
    const InitRow& row = GetParam();
    const QString argument = expand(row.argument);
    workspace.PreviewRect = {0, 0, 7, 9};
    workspace.RgbPreview = QImage(4, 4, QImage::Format_RGB32);

    form->Form1Init(argument);

    const bool selects = *row.selected != '\0';
    const QString selected = selects ? path(QString::fromUtf8(row.selected)) : QString();
    EXPECT_EQ(form->browser().selectedPath(), selected);
    EXPECT_EQ(form->opened, selects ? QStringList({selected}) : QStringList());
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(),
              QFileInfo(selects ? folder.path() : path("start")).canonicalFilePath());
    if (*row.error == '\0') {
        EXPECT_TRUE(dialogs.shown.empty());
    } else {
        ASSERT_EQ(dialogs.errors().size(), 1u);
        EXPECT_EQ(dialogs.errors()[0].title, "Error");
        EXPECT_EQ(dialogs.errors()[0].text, expand(row.error, argument));
    }

    // The rest of start-up happens whatever the argument was.
    EXPECT_EQ(workspace.ProgramFolder, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(workspace.PreviewRect, (PreviewRect{0, 0, 256, 256}));
    // Qt has no empty image of a given format; the previews get theirs when
    // an image is loaded.
    EXPECT_TRUE(workspace.RgbPreview.isNull());
    EXPECT_TRUE(workspace.AlphaPreview.isNull());
}

INSTANTIATE_TEST_SUITE_P(Arguments, Form1Init, ::testing::ValuesIn(kArguments),
                         [](const ::testing::TestParamInfo<InitRow>& info) {
                             std::string name;
                             for (const char* c = info.param.label; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST_F(FormTest, StartUpTellsAnOpenFailureAndGoesOn) {
    create({"stone.ptx"});
    form->openFailure = RecordingForm::Failure{"Error", "Cannot read stone.ptx"};
    form->Form1Init(path("stone.ptx"));
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text, "Cannot read stone.ptx");
    EXPECT_EQ(workspace.ProgramFolder, QCoreApplication::applicationDirPath() + "/");
}

}  // namespace
}  // namespace texmill::test
