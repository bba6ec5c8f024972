#include "Texture.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "ErrorReport.h"
#include "codecs/blocks/LevelDecode.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/Lzss.h"
#include "codecs/formats/TextureKind.h"
#include "image/ByteBuffer.h"
#include "image/CellGrid.h"
#include "image/ImageSides.h"
#include "util/ByteSource.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"
#include "util/SourceReading.h"

namespace texmill::library {

namespace {

// Memory of the size a reading needs, grown as it reads.
struct SizedBuffers {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> packed;

    LevelBuffers under(ReadPolicy policy) {
        const std::size_t limit =
            policy == ReadPolicy::Viewer ? ByteBuffer::kWorkspaceSize : LargestChainBytes();
        return {LevelSpace(out, limit), LevelSpace(packed, ByteBuffer::kWorkspaceSize)};
    }
};

// Whether the first bytes are a PTX or DDS texture's, which tells a
// refusal of other bytes from a refusal of a damaged texture.
bool looksLikeTexture(ByteSource& source) {
    std::array<std::uint8_t, kClassifyBytes> head{};
    source.seek(0);
    const auto first = std::span(head).first(ReadAvailable(source, head));
    return ClassifyTexture(first).has_value() || HasDdsMagic(first);
}

// Where every level lies under the reading of every level, or nullopt
// where that reading would refuse the file before reading level data.
std::optional<LevelPlan> planChain(ByteSource& source) {
    try {
        return PlanTextureLevels(source, ReadPolicy::EveryLevel, LargestChainBytes(),
                                 ByteBuffer::kWorkspaceSize);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// Whether the first level unpacks to all its bytes, found without
// unpacking it: texmill-cli refuses a file whose first level does not, so
// an open must know. The other levels' streams are judged when decoded.
bool firstLevelUnpacks(ByteSource& source, const LevelPlan& plan) {
    const LevelSpan& first = plan.spans.front();
    if (first.record.packedSize == 0) {
        return true;
    }
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(first.record.packedSize));
    source.seek(first.dataAt);
    return ReadAvailable(source, packed) == packed.size() &&
           MeasureLzss(packed).produced >= first.size;
}

OpenedTexture describe(ByteSource& source) {
    // An empty file is no texture either.
    if (source.size() == 0 || !looksLikeTexture(source)) {
        try {
            SizedBuffers buffers;
            ReadTextureLevels(source, ReadPolicy::Viewer, buffers.under(ReadPolicy::Viewer));
        } catch (const DecodeError& refusal) {
            throw NotATexture(refusal);
        }
    }
    OpenedTexture opened;
    const std::optional<LevelPlan> plan = planChain(source);
    if (plan && firstLevelUnpacks(source, *plan)) {
        // Every level lies whole in the file: the viewer reads the same
        // first level with the same header, its count being no larger than
        // a chain.
        opened.viewer = plan->header;
        opened.levelsReadable = plan->header.levels;
    } else {
        // The first level alone, as the viewer reads it; its refusal is the
        // one texmill-cli gives.
        SizedBuffers buffers;
        opened.viewer =
            ReadTextureLevels(source, ReadPolicy::Viewer, buffers.under(ReadPolicy::Viewer));
        opened.levelsReadable = 1;
    }
    opened.viewer.levels = 1;
    opened.viewer.bytes = {};
    return opened;
}

// Levels wider than their stride, or a stride that is not whole cells, are
// caught by the caller; this is the memory the grid may use.
std::span<std::uint8_t> targetMemory(const RgbaTarget& target, int width, int height) {
    const std::size_t bytes = target.stride * static_cast<std::size_t>(height - 1) +
                              static_cast<std::size_t>(width) * CellGrid::kCellBytes;
    return {target.rgba, bytes};
}

void makeOpaque(const RgbaTarget& target, int width, int height) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = target.rgba + target.stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x + CellGrid::kAlpha] = 255;
        }
    }
}

}  // namespace

}  // namespace texmill::library

using namespace texmill;
using namespace texmill::library;

texmill_texture* texmill_texture::OpenFile(const std::string& path) {
    auto texture = std::make_unique<texmill_texture>();
    InputFile file(path);
    texture->path_ = path;
    texture->opened_ = WithRefusalPath(path, [&] { return describe(file); });
    return texture.release();
}

texmill_texture* texmill_texture::OpenMemory(std::span<const std::uint8_t> bytes) {
    auto texture = std::make_unique<texmill_texture>();
    texture->bytes_.assign(bytes.begin(), bytes.end());
    MemorySource source(texture->bytes_);
    texture->opened_ = describe(source);
    return texture.release();
}

void texmill_texture::decode(int level, BlockReading reading, const RgbaTarget& target) const {
    const TextureLevels& header = opened_.viewer;
    const int width = LevelSide(header.width, level);
    const int height = LevelSide(header.height, level);
    const auto memory = targetMemory(target, width, height);
    // The first level is read as the viewer reads it, another alone where
    // the reading of every level finds it. Uncompressed PTX pixels take as
    // many bytes as the RGBA cells they become, so a level in contiguous
    // rows is read straight into the caller's memory and turned there.
    const ReadPolicy policy = level == 0 ? ReadPolicy::Viewer : ReadPolicy::EveryLevel;
    const bool inPlace = header.format == PixelFormat::PtxBgra &&
                         target.stride == static_cast<std::size_t>(width) * CellGrid::kCellBytes;
    SizedBuffers sized;
    LevelBuffers buffers = sized.under(policy);
    if (inPlace) {
        buffers.out = LevelSpace(memory);
    }
    const auto read = [&](ByteSource& source) {
        if (level == 0) {
            TextureLevels first = ReadTextureLevels(source, policy, buffers);
            return std::pair{first, first.level(0)};
        }
        LevelPlan plan =
            PlanTextureLevels(source, policy, LargestChainBytes(), ByteBuffer::kWorkspaceSize);
        if (plan.header.levels <= level) {
            throw FileError(path_ + ": the file changed after it was opened");
        }
        const auto bytes = ReadPlannedLevel(source, policy, plan, level, buffers);
        return std::pair{plan.header, bytes};
    };
    std::pair<TextureLevels, std::span<const std::uint8_t>> levels;
    if (path_.empty()) {
        MemorySource source(bytes_);
        levels = read(source);
    } else {
        InputFile file(path_);
        levels = WithRefusalPath(path_, [&] { return read(file); });
    }
    const auto& [found, bytes] = levels;
    if (found.format != header.format || found.width != header.width ||
        found.height != header.height) {
        throw FileError(path_ + ": the file changed after it was opened");
    }
    CellGrid grid(memory, height, width, target.stride);
    DecodeLevel(bytes, found.format, found.masks, width, height, grid, reading);
    // Texels without alpha of their own read as opaque, as the window shows
    // them; only the standard reading of DXT1 blocks gives alpha (0 for the
    // transparent index).
    const bool dxt1Alpha = reading == BlockReading::Standard && found.format == PixelFormat::Dxt1;
    if (!found.hasAlpha && !dxt1Alpha) {
        makeOpaque(target, width, height);
    }
}
