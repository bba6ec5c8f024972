/*
 * Writes already compressed levels straight to a sink as a PTX or DDS file, with no decoding. Both
 * writers follow the same order: check the chain and the level count, write the header, then write
 * the levels from largest to smallest. A refusal is thrown before the first byte reaches the sink.
 */
#include "codecs/BlockCopy.h"

#include <string>

#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/PtxHeader.h"
#include "util/DecodeError.h"

namespace texmill {

namespace {

void requireBlocks(const TextureLevels& chain, int levels, const char* into) {
    if (!IsBlockFormat(chain.format)) {
        throw DecodeError(
            Refusal::UnsupportedKind,
            std::string("An uncompressed texture has no blocks to copy into ") + into + ".");
    }
    if (levels < 1 || levels > chain.levels) {
        throw CommandError("Cannot copy " + std::to_string(levels) + " of " +
                           std::to_string(chain.levels) + " levels.");
    }
}

}  // namespace

// With 8 levels, a setting of 3 gives 3, while 0, 8, 12 or a negative setting gives 8.
int CopiedLevelCount(int levels, int mipSetting) {
    return mipSetting > 0 && mipSetting < levels ? mipSetting : levels;
}

void WritePtxBlocks(const TextureLevels& chain, int levels, const FadeColour& fade, ByteSink& sink,
                    PtxPacking packing) {
    requireBlocks(chain, levels, "a PTX file");
    // Being a block format is not enough here: the format table must also say that PTX can hold
    // it.
    if (!FormatInfo(chain.format).ptxHoldsIt) {
        throw DecodeError(Refusal::UnsupportedKind, std::string(FormatName(chain.format)) +
                                                        " blocks have no PTX layout: only " +
                                                        PtxBlockFormatNames("and") +
                                                        " blocks can be copied into a PTX file.");
    }
    // The header gets the number of levels copied, not chain.levels, so it has to match the loop
    // below.
    WritePtxHeader(ptx::kBlockCompressed, FormatInfo(chain.format).hasAlpha, chain.width,
                   chain.height, levels, fade, sink);
    for (int level = 0; level < levels; ++level) {
        WritePtxLevel(chain.level(level), packing, sink);
    }
}

void WriteDdsBlocks(const TextureLevels& chain, int levels, ByteSink& sink) {
    requireBlocks(chain, levels, "a DDS file");
    WriteDdsHeader(chain.format, chain.width, chain.height, levels, sink);
    for (int level = 0; level < levels; ++level) {
        // Level bytes follow one another with nothing in between.
        sink.write(chain.level(level));
    }
}

}  // namespace texmill
