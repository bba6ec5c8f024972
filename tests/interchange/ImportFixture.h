// What the import tests share: a temporary folder to write files into and a
// store that already shows a recognisable previous image, so a refusal can
// be shown to change nothing.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "image/ImageStore.h"
#include "support/TempFolder.h"

namespace texmill::test {

class ImportFixture : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return dir_.write(QString::fromStdString(name), bytes).toStdString();
    }

    std::unique_ptr<ImageStore> store_ = StoreWithPreviousImage();

private:
    TempFolder dir_;
};

}  // namespace texmill::test
