// The levels of a picture, as the loupe and the comparison see them:
// how many, the sides of each, each decoded to R, G, B, A rows as Texmill
// reads it, and for block-compressed levels what the blocks say about a
// texel. A level of DXT blocks reads in either BlockReading. Two kinds: a single picture (an
// import, or an image edited since it was read), and every level of a PTX or DDS file, read whole,
// packed or not, by the containers' reader under the policy that reads every level of every kind
// (no block is copied here, so copyability is never asked), and decoded by the one level decoder
// the window's image comes from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/TextureLevels.h"
#include "codecs/blocks/BlockTexel.h"
#include "codecs/blocks/LevelDecode.h"
#include "image/CellGrid.h"
#include "image/ImageSides.h"
#include "util/ByteSource.h"

namespace texmill {

class LevelSource {
public:
    virtual ~LevelSource() = default;

    virtual int count() const = 0;
    virtual LevelSides sides(int level) const = 0;
    virtual bool hasAlpha() const = 0;
    // Rows top to bottom of R, G, B, A bytes; an image without alpha reads
    // as opaque. Throws CommandError (DecodeError for a refused level)
    // saying why the level cannot be read. `reading` matters only where
    // ReadsTwoWays(format()).
    virtual std::vector<std::uint8_t> decode(int level, BlockReading reading) = 0;
    // The pixel format of the levels; nullopt for a picture.
    virtual std::optional<PixelFormat> format() const = 0;
    // Empty for levels that hold no blocks.
    virtual std::optional<BlockTexel> blockAt(int level, int x, int y) const = 0;
};

// One level: a picture already in memory.
class PictureLevels final : public LevelSource {
public:
    PictureLevels(int width, int height, bool hasAlpha, std::vector<std::uint8_t> rgba);

    int count() const override { return 1; }
    LevelSides sides(int level) const override;
    bool hasAlpha() const override { return hasAlpha_; }
    std::vector<std::uint8_t> decode(int level, BlockReading reading) override;
    std::optional<PixelFormat> format() const override { return std::nullopt; }
    std::optional<BlockTexel> blockAt(int, int, int) const override { return std::nullopt; }

private:
    LevelSides sides_;
    bool hasAlpha_;
    std::vector<std::uint8_t> rgba_;
};

// Every level of a PTX or DDS file, read from offset 0 of `file` under
// ReadPolicy::EveryLevel; a refusal throws DecodeError.
class ChainLevels final : public LevelSource {
public:
    explicit ChainLevels(ByteSource& file);
    ~ChainLevels() override;

    int count() const override { return chain_.levels; }
    LevelSides sides(int level) const override;
    bool hasAlpha() const override { return chain_.hasAlpha; }
    std::vector<std::uint8_t> decode(int level, BlockReading reading) override;
    std::optional<PixelFormat> format() const override { return chain_.format; }
    std::optional<BlockTexel> blockAt(int level, int x, int y) const override;

    const TextureLevels& chain() const { return chain_; }

private:
    void requireLevel(int level) const;

    std::vector<std::uint8_t> bytes_;
    TextureLevels chain_;
    // Made on the first decode.
    std::unique_ptr<CellGrid> grid_;
};

// Opens `path` (bytes as the system gave them) and reads its levels; a
// refusal carries the path.
std::unique_ptr<ChainLevels> ReadChainLevels(const std::string& path);

}  // namespace texmill
