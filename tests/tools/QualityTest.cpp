// Picture quality against libsquish's iterative cluster fit over the
// picture set of QualityTable.h, read by Pillow (a standard reader: what the
// games' graphics hardware shows) and by the viewer's arithmetic, in DXT5
// and DXT1. The whole table is printed. The standard reading comes first:
// normal keeps within a twentieth of a decibel of squish on average and
// within 0.15 dB on every picture, web-palette and text pictures in DXT1
// included (three-colour blocks); best keeps every picture within a
// twentieth of squish and leads on average. Through the viewer normal leads
// by 0.15 dB and best by 0.3 on average. Alpha is never worse than squish's
// in either reading.
#include <gtest/gtest.h>

#include <iostream>

#include "QualityTable.h"

namespace texmill::test {
namespace {

struct Limits {
    double meanLead[kReaders];      // mean over the set less squish's
    double worstPicture[kReaders];  // any one picture less squish's
};

// [format][normal, best]; readers in the order kViewer, kPillow.
const Limits kLimits[2][2] = {
    // DXT5
    {{{0.15, -0.05}, {-0.05, -0.15}}, {{0.30, 0.02}, {-0.05, -0.05}}},
    // DXT1
    {{{0.15, -0.05}, {-0.05, -0.15}}, {{0.30, 0.02}, {-0.05, -0.05}}},
};

class Quality : public ::testing::TestWithParam<dxt::BlockFormat> {};

TEST_P(Quality, HoldsItsPlaceBesideSquishClusterFitInBothReaders) {
    const std::vector<QualityPicture> pictures = QualityPictures();
    for (const QualityPicture& picture : pictures) {
        ASSERT_FALSE(picture.image.rgba.empty()) << picture.name << " could not be made";
    }
    const QualityTable table = MeasureQuality(pictures, GetParam());
    ASSERT_TRUE(table.problem.empty()) << table.problem;
    std::cout << FormatQualityTable(table);

    const char* const readers[kReaders] = {"viewer", "Pillow"};
    const int format = GetParam() == dxt::BlockFormat::Dxt1 ? 1 : 0;
    for (const Encoder ours : {kOursNormal, kOursBest}) {
        const Limits& limits = kLimits[format][ours == kOursBest ? 1 : 0];
        for (int r = 0; r < kReaders; ++r) {
            EXPECT_GE(table.meanRgb[r][ours] - table.meanRgb[r][kSquish], limits.meanLead[r])
                << readers[r] << ", encoder " << ours;
            for (const QualityRow& row : table.rows) {
                EXPECT_GE(row.rgb[r][ours] - row.rgb[r][kSquish], limits.worstPicture[r])
                    << row.name << " through " << readers[r] << ", encoder " << ours;
            }
        }
    }
    for (int r = 0; r < kReaders; ++r) {
        EXPECT_GE(table.meanRgb[r][kOursBest], table.meanRgb[r][kOursNormal] - 0.01) << readers[r];
    }
    for (const QualityRow& row : table.rows) {
        for (int r = 0; r < kReaders && row.hasAlpha; ++r) {
            for (const Encoder ours : {kOursFast, kOursNormal, kOursBest}) {
                EXPECT_GE(row.alpha[r][ours], row.alpha[r][kSquish])
                    << row.name << " alpha through " << readers[r] << ", encoder " << ours;
            }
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
