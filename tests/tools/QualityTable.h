// The compressor's quality over a set of real pictures, beside libsquish's
// iterative cluster fit and stb_dxt's high-quality mode, read two ways: by
// the viewer's arithmetic (the project's DDS reader) and by Pillow, a
// standard reader (bit repetition, thirds truncated, always four colours in
// DXT5, three colours and black for c0 <= c1 in DXT1). The set has
// photographs, textures (gravel, bricks, grass, plasma), a normal map made
// from a height field, a hard-edged alpha cut-out, flat artwork, a text screenshot and a gradient,
// several at sides that are not multiples of 4. Each encoder compresses the first
// level only. The squish and stb blocks get the program's endpoint order in
// DXT5, so that the viewer reads them in four-colour mode as Pillow does;
// squish's DXT1 blocks stay as squish made them, three-colour ones
// included. Shared by the quality test, which holds the figures to their
// limits, and the compressor benchmark, which prints them.
#pragma once

#include <string>
#include <vector>

#include "nvdxt/BlockEncoder.h"
#include "nvdxt/RgbaImage.h"

namespace texmill::test {

struct QualityPicture {
    std::string name;
    dxt::RgbaImage image;
    bool hasAlpha = false;
};

// The set; a picture that could not be made is empty (and the test failed).
std::vector<QualityPicture> QualityPictures();

enum Encoder { kOursFast, kOursNormal, kOursBest, kSquish, kStb, kEncoders };
enum Reader { kViewer, kPillow, kReaders };

struct QualityRow {
    std::string name;
    bool hasAlpha = false;
    double rgb[kReaders][kEncoders] = {};
    // Alpha PSNR (DXT5 only).
    double alpha[kReaders][kEncoders] = {};
};

struct QualityTable {
    dxt::BlockFormat format = dxt::BlockFormat::Dxt5;
    std::vector<QualityRow> rows;
    // Means over the rows, RGB and (pictures with alpha) alpha.
    double meanRgb[kReaders][kEncoders] = {};
    double meanAlpha[kReaders][kEncoders] = {};
    // Empty, or what went wrong running Pillow.
    std::string problem;
};

// Encodes every picture with every encoder and reads the results back both
// ways; DXT1 leaves out the pictures with alpha.
QualityTable MeasureQuality(const std::vector<QualityPicture>& pictures, dxt::BlockFormat format);

// The table as text, one line per picture and one of means.
std::string FormatQualityTable(const QualityTable& table);

}  // namespace texmill::test
