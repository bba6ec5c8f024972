// What the file browser shows of a folder, read from the file system as
// plain lists. Links are followed, so only what they point to counts:
// sub-folders are listed, and regular files named *.ptx or *.dds in any
// letter case; FIFOs, devices (a link to /dev/zero named z.dds too),
// dangling links and hidden entries never are. Each list is sorted ignoring
// case, names equal but for case in UTF-16 order. Names are read as
// bytes and decoded as FileNames.h does, so a name that is not UTF-8 is
// listed and can be opened again.
#pragma once

#include <QString>
#include <QStringList>

namespace texmill {

struct FolderEntries {
    QStringList folders;
    QStringList files;
};

// The entries of `folder`; none when it cannot be read.
FolderEntries listFolder(const QString& folder);

// Whether `path` is a folder, a link to one counting as one.
bool isFolder(const QString& path);

// Whether the file list would show a file of this name's kind: *.ptx or
// *.dds in any letter case.
bool isTextureName(const QString& name);

}  // namespace texmill
