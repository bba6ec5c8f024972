// A folder as the browser lists it: which entries count as folders and as
// texture files once links are followed, what is never listed, the order
// (ignoring case, ties by case), names that are not UTF-8, and a folder
// that cannot be read.
#include "workspace/FolderListing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <string>

#include "workspace/FileNames.h"

namespace texmill {
namespace {

enum class Kind { File, Folder, Fifo, Link };

struct Entry {
    std::string name;  // bytes, as the system keeps them
    Kind kind;
    std::string target = {};  // for links
};

TEST(FolderListing, ListsFoldersAndTextureFilesAsTheBrowserShowsThem) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string base = encodePath(folder.path()) + "/";
    const Entry entries[] = {
        {"b.ptx", Kind::File},
        {"a.dds", Kind::File},
        {"A.dds", Kind::File},
        {"C.PTX", Kind::File},
        {"Lat1_x.dds", Kind::File},
        {"lat1_\xE9t\xE9.dds", Kind::File},
        {"readme.txt", Kind::File},
        {"c.dds.bak", Kind::File},
        {".hidden.ptx", Kind::File},
        {"Zeta", Kind::Folder},
        {"alpha", Kind::Folder},
        {"folder.dds", Kind::Folder},
        {".git", Kind::Folder},
        {"caf\xE9", Kind::Folder},
        {"pipe.dds", Kind::Fifo},
        {"toAlpha", Kind::Link, "alpha"},
        {"linked.ptx", Kind::Link, "b.ptx"},
        {"zero.dds", Kind::Link, "/dev/zero"},
        {"gone.ptx", Kind::Link, "nowhere.ptx"},
    };
    for (const Entry& entry : entries) {
        const std::string path = base + entry.name;
        switch (entry.kind) {
            case Kind::File: {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
                ASSERT_GE(fd, 0) << entry.name;
                ::close(fd);
                break;
            }
            case Kind::Folder:
                ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << entry.name;
                break;
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << entry.name;
                break;
            case Kind::Link:
                ASSERT_EQ(::symlink(entry.target.c_str(), path.c_str()), 0) << entry.name;
                break;
        }
    }

    const FolderEntries listed = listFolder(folder.path());
    // A byte that is not UTF-8 sorts as its escape, after every letter.
    EXPECT_EQ(listed.folders,
              QStringList({"alpha", decodePath("caf\xE9"), "folder.dds", "toAlpha", "Zeta"}));
    EXPECT_EQ(listed.files, QStringList({"A.dds", "a.dds", "b.ptx", "C.PTX", "Lat1_x.dds",
                                         decodePath("lat1_\xE9t\xE9.dds"), "linked.ptx"}));
    EXPECT_TRUE(isFolder(folder.path() + "/toAlpha"));
    EXPECT_TRUE(isFolder(folder.path() + "/" + decodePath("caf\xE9")));
    EXPECT_FALSE(isFolder(folder.path() + "/b.ptx"));

    // What cannot be read as a folder lists nothing.
    for (const QString& unreadable : {folder.path() + "/missing", folder.path() + "/b.ptx"}) {
        SCOPED_TRACE(unreadable.toStdString());
        const FolderEntries none = listFolder(unreadable);
        EXPECT_TRUE(none.folders.isEmpty());
        EXPECT_TRUE(none.files.isEmpty());
        EXPECT_FALSE(isFolder(unreadable));
    }
}

}  // namespace
}  // namespace texmill
