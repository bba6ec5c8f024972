// Picture quality against libsquish's cluster fit over the picture set of
// QualityTable.h, read by the viewer's arithmetic and by Pillow, in DXT5 and
// DXT1. The whole table is printed. The limits are what the encoder holds
// today, so that a change that loses quality fails here: normal leads squish
// through the viewer and comes within a fifth of a decibel of it through
// Pillow on average; best leads through the viewer by four tenths, matches
// squish through Pillow and keeps every picture within a fifth of a decibel
// of squish in both readings. Every colour block keeps c0 > c1 for the
// viewer, which leaves a four-colour encoder little room over squish in
// Pillow's own arithmetic: searched for that reading alone, our best gains
// only a tenth there. Alpha is never worse than squish's.
#include <gtest/gtest.h>

#include <iostream>

#include "QualityTable.h"

namespace texmill::test {
namespace {

struct Limits {
    double meanLead[kReaders];      // mean over the set less squish's
    double worstPicture[kReaders];  // any one picture less squish's
};

// [normal, best]. In DXT1 squish writes three-colour blocks, which Pillow
// reads with exact midpoints; on web-palette artwork (netscape) that is
// worth a decibel through Pillow that the viewer's reading rules out for us,
// and a tenth of the set's mean.
const Limits kLimits[2][2] = {
    // DXT5
    {{{0.15, -0.15}, {-0.2, -0.4}}, {{0.4, 0.0}, {-0.2, -0.2}}},
    // DXT1
    {{{0.15, -0.25}, {-0.2, -1.3}}, {{0.35, -0.15}, {-0.2, -1.3}}},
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
