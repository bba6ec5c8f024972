// Picture quality against libsquish's cluster fit over the picture set of
// QualityTable.h, read by the viewer's arithmetic and by Pillow, in DXT5 and
// DXT1. The whole table is printed. The normal quality must lead squish on
// average by half a decibel through the viewer and a fifth through Pillow,
// and lose no picture by more than a fifth of a decibel either way; best
// must do at least as well as normal on average; alpha must be no worse
// than squish's on any picture that has it.
#include <gtest/gtest.h>

#include <iostream>

#include "QualityTable.h"

namespace texmill::test {
namespace {

constexpr double kViewerLead = 0.5;
constexpr double kPillowLead = 0.2;
constexpr double kWorstPicture = -0.2;

class Quality : public ::testing::TestWithParam<dxt::BlockFormat> {};

TEST_P(Quality, LeadsSquishClusterFitInBothReaders) {
    const std::vector<QualityPicture> pictures = QualityPictures();
    for (const QualityPicture& picture : pictures) {
        ASSERT_FALSE(picture.image.rgba.empty()) << picture.name << " could not be made";
    }
    const QualityTable table = MeasureQuality(pictures, GetParam());
    ASSERT_TRUE(table.problem.empty()) << table.problem;
    std::cout << FormatQualityTable(table);

    const double lead[kReaders] = {kViewerLead, kPillowLead};
    const char* const readers[kReaders] = {"viewer", "Pillow"};
    for (int r = 0; r < kReaders; ++r) {
        EXPECT_GE(table.meanRgb[r][kOursNormal] - table.meanRgb[r][kSquish], lead[r]) << readers[r];
        EXPECT_GE(table.meanRgb[r][kOursBest], table.meanRgb[r][kOursNormal] - 0.01)
            << readers[r];
        for (const QualityRow& row : table.rows) {
            for (const Encoder ours : {kOursNormal, kOursBest}) {
                EXPECT_GE(row.rgb[r][ours] - row.rgb[r][kSquish], kWorstPicture)
                    << row.name << " through " << readers[r] << ", encoder " << ours;
            }
        }
    }
    for (const QualityRow& row : table.rows) {
        if (row.hasAlpha) {
            EXPECT_GE(row.alpha[kOursNormal], row.alpha[kSquish]) << row.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Quality,
                         ::testing::Values(dxt::BlockFormat::Dxt5, dxt::BlockFormat::Dxt1),
                         [](const auto& info) {
                             return info.param == dxt::BlockFormat::Dxt1 ? "Dxt1" : "Dxt5";
                         });

}  // namespace
}  // namespace texmill::test
