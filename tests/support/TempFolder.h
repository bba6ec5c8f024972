// A fresh folder for one test, removed with everything in it when the test
// ends. Paths come as Qt names them (path, filePath) and as the system's
// bytes (at), since the programs take both; a folder that cannot be made
// fails the test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace texmill::test {

class TempFolder {
public:
    TempFolder();

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    // `name` in the folder; an absolute path stays as it is.
    QString filePath(const QString& name) const;
    std::filesystem::path at(const std::string& name) const;

    // Writes `bytes` to `name` in the folder, its folders made first, and
    // returns the file's path.
    QString write(const QString& name, std::span<const std::uint8_t> bytes) const;
    // The bytes of `name` in the folder; empty, and the test failed, when it
    // cannot be read.
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
};

}  // namespace texmill::test
