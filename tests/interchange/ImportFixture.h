// What the import tests share: a temporary folder to write files into and a
// store that already shows a recognisable previous image, so a refusal can
// be shown to change nothing.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "image/ImageStore.h"

namespace texmill::test {

class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()) << "no temporary folder"; }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << "cannot write " << path;
        return path;
    }

    std::unique_ptr<ImageStore> store_ = StoreWithPreviousImage();

private:
    QTemporaryDir dir_;
};

}  // namespace texmill::test
