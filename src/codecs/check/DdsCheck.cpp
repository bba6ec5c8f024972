// The format comes from the strict description (DescribeDds): one of the
// games' codes, magic or not, else the rest of the header. A file whose
// format is not read gets its header findings and no level findings.
// The kinds beyond the games' codes (the DX10 extension, BC4/BC5/BC7,
// plain pixels by their masks) carry their own marks, so only a games' code
// is expected to come with the four-character-code flag. The colour blocks
// of the DXT layouts, BC1-BC3 under the DX10 extension too, are scanned.
#include "codecs/check/DdsCheck.h"

#include <string>

#include "codecs/TextureLevels.h"
#include "codecs/check/ChainCheck.h"
#include "codecs/check/ColourScan.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/LevelWalk.h"

namespace texmill {

namespace {

// The fixed fields every DDS header has, whatever its format.
void checkFixedFields(CheckedFile& file, const DdsHeader& header, CheckFindings& findings) {
    if (!header.magic) {
        findings.ddsBadMagic(file.readAt(0, 4));
    }
    if (header.headerSize != dds::kHeaderSizeValue) {
        findings.ddsBadHeaderSize(header.headerSize);
    }
    if ((header.flags & dds::kRequiredFlags) != dds::kRequiredFlags) {
        findings.ddsMissingFlags(header.flags);
    }
    if (header.pixelFormatSize != dds::kPixelFormatSizeValue) {
        findings.ddsBadPixelFormatSize(header.pixelFormatSize);
    }
}

void checkMipCountFlag(const DdsHeader& header, CheckFindings& findings) {
    const bool mipFlag = (header.flags & dds::kMipMapCountFlag) != 0;
    if (mipFlag && header.mipMapCount == 0) {
        findings.ddsMipCountFlagWithoutCount();
    } else if (!mipFlag && header.mipMapCount > 1) {
        findings.ddsMipCountWithoutFlag(header.mipMapCount);
    }
}

bool hasColourBlocks(PixelFormat format) {
    return format == PixelFormat::Dxt1 || format == PixelFormat::Dxt3 ||
           format == PixelFormat::Dxt5;
}

}  // namespace

void CheckDds(CheckedFile& file, CheckFindings& findings) {
    const DdsDescription described = DescribeDds(file.source());
    if (described.headerBytes < dds::kHeaderBytes) {
        findings.ddsHeaderTruncated(file.size());
        return;
    }
    const DdsHeader& header = described.header;
    checkFixedFields(file, header, findings);
    const bool fourCcFlag = (header.pixelFormatFlags & dds::kFourCcFlag) != 0;
    if (!described.layout) {
        findings.ddsUnsupportedFormat(fourCcFlag, header.code, header.pixelFormatFlags,
                                      described.refusal);
        return;
    }
    if (!fourCcFlag && described.gamesCode) {
        findings.ddsNoFourCcFlag(header.pixelFormatFlags,
                                 std::string(header.code.begin(), header.code.end()));
    }
    LevelChain chain;
    chain.format = described.layout->format;
    chain.masks = described.layout->masks;
    if (!TakeSides(header.width, header.height, chain, findings)) {
        return;
    }
    checkMipCountFlag(header, findings);
    TakeLevelCount(header.mipMapCount, /*zeroIsMissing=*/false, chain, findings);

    const LevelWalk walk = WalkDdsLevels(file.size(), described.layout->dataOffset, chain);
    for (const LevelSpan& span : walk.levels) {
        const CheckedLevel level = LevelOf(chain, span);
        ColourScan scan(chain.format);
        if (hasColourBlocks(chain.format)) {
            ScanStoredBlocks(file, scan, span.dataAt, span.size);
        }
        if (span.end == LevelEnd::DataCut) {
            findings.fileEndsEarly(level, chain.levels, span.dataAt, span.size, file.size());
        }
        findings.colourBlocks(level, scan);
    }
    CheckTrailing(walk, chain, file.size(), findings);
}

}  // namespace texmill
