/*
 * Serves the levels of a picture or a texture file as RGBA rows, after checking the level index. A
 * picture is one level already in that form and is handed back as a copy. A file is read whole in
 * the constructor; its levels stay in memory as stored and are decoded on each request through one
 * grid that the object reuses, so decodes on one object must not overlap.
 */
#include "codecs/LevelSource.h"

#include <algorithm>

#include "codecs/blocks/LevelDecode.h"
#include "image/ByteBuffer.h"
#include "image/GridRgba.h"
#include "image/ImageSides.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

void requireIndex(int level, int count) {
    if (level < 0 || level >= count) {
        throw CommandError("There is no level " + std::to_string(level) + "; the picture has " +
                           std::to_string(count) + (count == 1 ? " level." : " levels."));
    }
}

}  // namespace

PictureLevels::PictureLevels(int width, int height, bool hasAlpha, std::vector<std::uint8_t> rgba)
    : sides_{width, height}, hasAlpha_(hasAlpha), rgba_(std::move(rgba)) {}

LevelSides PictureLevels::sides(int level) const {
    requireIndex(level, 1);
    return sides_;
}

std::vector<std::uint8_t> PictureLevels::decode(int level, BlockReading) {
    requireIndex(level, 1);
    return rgba_;
}

ChainLevels::ChainLevels(ByteSource& file) {
    // Both buffers take the sizes the file needs, up to the largest chain
    // and the work space; the chain's span points into bytes_, which is not
    // touched again.
    std::vector<std::uint8_t> packedWork;
    chain_ = ReadTextureLevels(file, ReadPolicy::EveryLevel,
                               {LevelSpace(bytes_, LargestChainBytes()),
                                LevelSpace(packedWork, ByteBuffer::kWorkspaceSize)});
}

ChainLevels::~ChainLevels() = default;

void ChainLevels::requireLevel(int level) const {
    requireIndex(level, chain_.levels);
}

LevelSides ChainLevels::sides(int level) const {
    requireLevel(level);
    return {LevelSide(chain_.width, level), LevelSide(chain_.height, level)};
}

std::vector<std::uint8_t> ChainLevels::decode(int level, BlockReading reading) {
    // sides() also checks the index, so chain_.level() is not reached with one out of range.
    const LevelSides s = sides(level);
    if (!grid_) {
        grid_ = std::make_unique<CellGrid>();
    }
    DecodeLevel(chain_.level(level), chain_.format, chain_.masks, s.width, s.height, *grid_,
                reading);
    // The grid may still hold cells of a larger level decoded earlier, so the copy is limited to
    // this level's sides.
    return GridRgba(*grid_, s.width, s.height, chain_.hasAlpha);
}

std::optional<BlockTexel> ChainLevels::blockAt(int level, int x, int y) const {
    const LevelSides s = sides(level);
    // A texel outside the image gives nullopt, while a level outside the chain has already thrown.
    if (!IsBlockFormat(chain_.format) || x < 0 || y < 0 || x >= s.width || y >= s.height) {
        return std::nullopt;
    }
    return DescribeBlockTexel(chain_.level(level), chain_.format, s.width, s.height, x, y);
}

std::unique_ptr<ChainLevels> ReadChainLevels(const std::string& path) {
    InputFile file(path);
    // The constructor reads all it needs, so the result stays usable once `file` is gone; it runs
    // inside the lambda so that its refusals gain the path.
    return WithRefusalPath(path, [&] { return std::make_unique<ChainLevels>(file); });
}

}  // namespace texmill
