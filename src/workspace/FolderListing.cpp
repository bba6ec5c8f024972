/*
 * Lists a folder with the system's own calls, keeping each name as bytes until its type is known.
 * FileNames converts at both ends: the folder's path to bytes for opendir() and stat(), and each
 * entry's name to a QString for the lists and the suffix test. Sorting comes last, as readdir()
 * promises no order.
 */
#include "workspace/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "workspace/FileNames.h"

namespace texmill {

namespace {

void sortIgnoringCase(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        // The exact comparison settles names that differ only in case, so "A.dds" comes before
        // "a.dds" on every listing.
        return folded != 0 ? folded < 0 : a < b;
    });
}

}  // namespace

FolderEntries listFolder(const QString& folder) {
    FolderEntries entries;
    const std::string base = encodePath(folder);
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) {
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The leading dot also drops "." and "..", which readdir() may return.
        if (name.empty() || name.front() == '.') {
            continue;
        }
        struct stat info {};
        // stat() gets the raw name, not the decoded one. An entry that has vanished since it was
        // read fails here and is skipped.
        if (::stat((base + "/" + name).c_str(), &info) != 0) {
            continue;
        }
        const QString shown = decodePath(name);
        if (S_ISDIR(info.st_mode)) {
            entries.folders << shown;
        } else if (S_ISREG(info.st_mode) && isTextureName(shown)) {
            entries.files << shown;
        }
    }
    ::closedir(dir);
    sortIgnoringCase(entries.folders);
    sortIgnoringCase(entries.files);
    return entries;
}

bool isFolder(const QString& path) {
    struct stat info {};
    // A path that cannot be examined counts as no folder.
    return ::stat(encodePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isTextureName(const QString& name) {
    return name.endsWith(QLatin1String(".ptx"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".dds"), Qt::CaseInsensitive);
}

}  // namespace texmill
