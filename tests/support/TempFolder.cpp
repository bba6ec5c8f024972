/*
 * Derives Qt and system paths from the one temporary directory the object owns; file access goes
 * through the Qt form, and failed expectations let the call carry on.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace texmill::test {

TempFolder::TempFolder() {
    EXPECT_TRUE(dir_.isValid()) << "no temporary folder: " << dir_.errorString().toStdString();
}

QString TempFolder::filePath(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

std::filesystem::path TempFolder::at(const std::string& name) const {
    // encodeName gives the bytes Qt uses for file names, so both forms name the same folder; an
    // absolute `name` replaces it.
    return std::filesystem::path(QFile::encodeName(dir_.path()).toStdString()) / name;
}

QString TempFolder::write(const QString& name, std::span<const std::uint8_t> bytes) const {
    const QString path = filePath(name);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // A partial write fails as well, since the count must match; an error returns -1.
    EXPECT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
              qint64(bytes.size()))
        << path.toStdString();
    return path;
}

QByteArray TempFolder::read(const QString& name) const {
    QFile file(filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << filePath(name).toStdString();
    return file.readAll();
}

}  // namespace texmill::test
