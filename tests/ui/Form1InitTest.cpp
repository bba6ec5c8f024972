// Start-up with the first command-line argument: a PTX or DDS file its
// folder lists is selected in the browser (in any letter case) and opened;
// any other argument goes to the open command as it is, which tells why it
// cannot be opened; start-up finishes its work in every case without
// hanging on a FIFO.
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
    const char* selected;  // file selected in the browser; "" for none
    bool opensArgument;    // the open command gets the argument itself
};

const InitRow kArguments[] = {
    {"existing .ptx", "%T/stone.ptx", "stone.ptx", false},
    {"relative path", "../stone.ptx", "stone.ptx", false},
    {"extension in capitals", "%T/GRASS.PTX", "GRASS.PTX", false},
    {"mixed-case extension", "%T/wood.Ptx", "wood.Ptx", false},
    {"existing .dds", "%T/sky.dds", "sky.dds", false},
    {"DDS extension in capitals", "%T/CLOUD.DDS", "CLOUD.DDS", false},
    {"no argument", "", "", false},
    {"a name Qt would take as its option", "%T/-reverse", "", true},
    {".ptx only in the folder's name", "%T/maps.ptx/readme", "", true},
    {"missing file", "%T/missing.ptx", "", true},
    {"missing folder", "%T/gone/stone.ptx", "", true},
    {"FIFO", "%T/pipe.ptx", "", true},
};

void PrintTo(const InitRow& row, std::ostream* out) {
    *out << row.label;
}

class Form1Init : public FormTest, public ::testing::WithParamInterface<InitRow> {
protected:
    void SetUp() override {
        FormTest::SetUp();
        create({"stone.ptx", "GRASS.PTX", "wood.Ptx", "sky.dds", "CLOUD.DDS", "maps.ptx/",
                "maps.ptx/readme", "start/", "-reverse"});
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.ptx")).constData(), 0600), 0);
        // Start somewhere else than the files, as a user launching from a
        // neighbouring folder would.
        form->browser().showFolder(path("start"));
    }

    QString expand(const char* pattern) const {
        return QString::fromUtf8(pattern).replace(QLatin1String("%T"), folder.path());
    }
};

TEST_P(Form1Init, SelectsAListedTextureOpensTheArgumentAndAlwaysFinishes) {
    const InitRow& row = GetParam();
    const QString argument = expand(row.argument);
    workspace.PreviewRect = {0, 0, 7, 9};
    workspace.RgbPreview = QImage(4, 4, QImage::Format_RGB32);

    form->Form1Init(argument);

    const bool selects = *row.selected != '\0';
    const QString selected = selects ? path(QString::fromUtf8(row.selected)) : QString();
    EXPECT_EQ(form->browser().selectedPath(), selected);
    const QStringList opened = selects             ? QStringList({selected})
                               : row.opensArgument ? QStringList({argument})
                                                   : QStringList();
    EXPECT_EQ(form->opened, opened);
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(),
              QFileInfo(selects ? folder.path() : path("start")).canonicalFilePath());
    EXPECT_TRUE(dialogs.shown.empty()) << "the browser's refusal was shown";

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
