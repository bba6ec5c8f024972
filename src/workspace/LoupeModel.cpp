/*
 * Chooses where the shown texture's levels come from, then keeps one decoded level, an optional
 * preview of it and the texts about both. OpenShownLevels picks the source, and LoupeModel works
 * through the LevelSource interface alone. The constructor and setLevel both go through
 * decodeLevel, which fills pixels_ or, when decoding throws, levelError_; the drawing and text
 * methods read that state instead of decoding again. While a preview is set it stands in for the
 * level's pixels and blocks, so a change of level has to drop it.
 */
#include "workspace/LoupeModel.h"

#include <algorithm>
#include <exception>

#include "image/GridRgba.h"
#include "image/ImageSides.h"
#include "util/DecodeError.h"

namespace texmill {

namespace {

// The first level is the image the main window read; the later ones are
// refused with the chain's reason.
class FirstLevelOnly final : public LevelSource {
public:
    // At least one level even when the count passed in is 0: setLevel clamps to count() - 1, and
    // std::clamp needs an upper bound that is not below 0.
    FirstLevelOnly(std::unique_ptr<PictureLevels> first, int levels, std::string reason)
        : first_(std::move(first)), levels_(std::max(1, levels)), reason_(std::move(reason)) {}

    int count() const override { return levels_; }
    // Worked out from level 0 and the level number alone, so a level that decode refuses still has
    // sides for levelText to show.
    LevelSides sides(int level) const override {
        const LevelSides top = first_->sides(0);
        return {LevelSide(top.width, level), LevelSide(top.height, level)};
    }
    bool hasAlpha() const override { return first_->hasAlpha(); }
    std::vector<std::uint8_t> decode(int level, BlockReading reading) override {
        if (level == 0) {
            return first_->decode(0, reading);
        }
        // LoupeModel::decodeLevel catches this and keeps the reason as the level's error text.
        throw CommandError(reason_);
    }
    std::optional<PixelFormat> format() const override { return std::nullopt; }
    std::optional<BlockTexel> blockAt(int, int, int) const override { return std::nullopt; }

private:
    std::unique_ptr<PictureLevels> first_;
    int levels_;
    std::string reason_;
};

QString errorText(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const DecodeError*>(&error)) {
        return QString::fromStdString(refusal->textAfterName());
    }
    return QString::fromUtf8(error.what());
}

// The stored value is padded to four hex digits, so 31 reads 001f, followed by its red, green and
// blue in decimal.
QString colourText(const BlockColour& colour) {
    return QStringLiteral("%1 (%2, %3, %4)")
        .arg(colour.stored, 4, 16, QLatin1Char('0'))
        .arg(colour.red)
        .arg(colour.green)
        .arg(colour.blue);
}

}  // namespace

// The picture from the store is built first because it serves three ways: as the result without a
// path, as the first level when the chain cannot be read, and as the reference the chain is
// compared with.
std::unique_ptr<LevelSource> OpenShownLevels(const std::optional<std::string>& path,
                                             const ImageStore& store) {
    auto picture = std::make_unique<PictureLevels>(
        store.ImageWidth, store.ImageHeight, store.HasAlpha,
        GridRgba(store.PixelGrid, store.ImageWidth, store.ImageHeight, store.HasAlpha));
    if (!path) {
        return picture;
    }
    std::unique_ptr<ChainLevels> chain;
    try {
        chain = ReadChainLevels(*path);
    } catch (const std::exception& error) {
        // The reason is copied into a string here because the exception ends with this handler,
        // while the later levels may be asked for at any time afterwards.
        return std::make_unique<FirstLevelOnly>(std::move(picture), store.MipLevelCount,
                                                errorText(error).toStdString());
    }
    // Only the file's own image has the file's levels behind it.
    const LevelSides top = chain->sides(0);
    // The cheap checks come first, so both images are decoded only when sides and alpha agree. An
    // edit that keeps the size, even of a single pixel, is caught by the byte comparison.
    if (top.width != store.ImageWidth || top.height != store.ImageHeight ||
        chain->hasAlpha() != store.HasAlpha ||
        chain->decode(0, BlockReading::Texmill) != picture->decode(0, BlockReading::Texmill)) {
        return picture;
    }
    return chain;
}

// Decodes directly, since level_ is already 0 and setLevel(0) would return without reading
// anything. `levels` must not be null.
LoupeModel::LoupeModel(std::unique_ptr<LevelSource> levels) : levels_(std::move(levels)) {
    decodeLevel();
}

void LoupeModel::setLevel(int level) {
    // Stepping past either end clamps back to the level shown, so with 9 levels nextLevel at level
    // 8 changes nothing and keeps the preview.
    const int clamped = std::clamp(level, 0, levels_->count() - 1);
    if (clamped == level_) {
        return;
    }
    level_ = clamped;
    // The preview belongs to the level being left; kept, it would be drawn with the new level's
    // sides.
    clearPreview();
    decodeLevel();
}

void LoupeModel::decodeLevel() {
    levelError_.clear();
    try {
        pixels_ = levels_->decode(level_, BlockReading::Texmill);
    } catch (const std::exception& error) {
        // A decode that throws never reaches the assignment, so the previous level's pixels would
        // otherwise stay and be read with this level's sides.
        pixels_.clear();
        levelError_ = errorText(error);
    }
}

QImage LoupeModel::image() const {
    const LevelSides s = sides();
    if (preview_) {
        // The ready drawing serves only the channel view it was made in; after a change of view
        // the preview is drawn again from its pixels.
        if (!rendered_.isNull() && renderedAs_ == channels_) {
            return rendered_;
        }
        return ChannelImage(preview_->rgba, s.width, s.height, channels_);
    }
    if (pixels_.empty()) {
        return {};
    }
    return ChannelImage(pixels_, s.width, s.height, channels_);
}

// The preview must have the sides of the level shown, because image and describePixel read its
// pixels using sides().
void LoupeModel::setPreview(CompressedPreview preview, QImage rendered, Channels renderedAs) {
    preview_ = std::move(preview);
    rendered_ = std::move(rendered);
    renderedAs_ = renderedAs;
}

QString LoupeModel::describePixel(QPoint pixel) const {
    const LevelSides s = sides();
    const std::vector<std::uint8_t>& shown = preview_ ? preview_->rgba : pixels_;
    if (shown.empty() || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= s.width ||
        pixel.y() >= s.height) {
        return {};
    }
    // Four bytes a pixel, rows without padding: in a level 8 wide, x 3 y 2 starts at byte (2 * 8 +
    // 3) * 4 = 76. The cast makes the multiplication run in size_t rather than int.
    const std::uint8_t* p =
        shown.data() + (static_cast<std::size_t>(pixel.y()) * s.width + pixel.x()) * 4;
    QString text = QStringLiteral("x %1  y %2   R %3  G %4  B %5  A %6")
                       .arg(pixel.x())
                       .arg(pixel.y())
                       .arg(p[0])
                       .arg(p[1])
                       .arg(p[2])
                       .arg(p[3]);
    const std::optional<BlockTexel> block = blockAt(pixel);
    if (block) {
        // Each single arg fills the lowest marker left, and the call with three strings fills %3
        // to %5 together, so the order of the calls must follow the numbering.
        text += QStringLiteral("   block %1, %2: c0 %3  c1 %4  %5, index %6")
                    .arg(block->blockX)
                    .arg(block->blockY)
                    .arg(colourText(block->colour0), colourText(block->colour1),
                         block->fourColours ? QStringLiteral("four colours")
                                            : QStringLiteral("three colours"))
                    .arg(block->index);
        if (block->interpolated) {
            const InterpolatedAlpha& a = *block->interpolated;
            text += QStringLiteral("   alpha a0 %1  a1 %2  %3, code %4")
                        .arg(a.alpha0)
                        .arg(a.alpha1)
                        .arg(a.eightValues ? QStringLiteral("eight values")
                                           : QStringLiteral("six values"))
                        .arg(a.code);
        }
        if (block->explicitAlpha) {
            text += QStringLiteral("   alpha %1 of 15").arg(*block->explicitAlpha);
        }
    }
    return text;
}

std::optional<BlockTexel> LoupeModel::blockAt(QPoint pixel) const {
    const LevelSides s = sides();
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= s.width || pixel.y() >= s.height) {
        return std::nullopt;
    }
    // A preview holds just the level shown, as its own level 0, so level_ is passed only to the
    // chain.
    return preview_ ? preview_->blocks->blockAt(0, pixel.x(), pixel.y())
                    : levels_->blockAt(level_, pixel.x(), pixel.y());
}

QString LoupeModel::levelText() const {
    const LevelSides s = sides();
    // Counted from 0, the largest, as every command counts levels; the
    // range says so.
    QString text = QStringLiteral("Level %1 (0 to %2): %3 x %4")
                       .arg(level_)
                       .arg(levels_->count() - 1)
                       .arg(s.width)
                       .arg(s.height);
    if (!levelError_.isEmpty()) {
        // Appended rather than passed through arg, so a percent sign in the reason is not taken
        // for a marker.
        text += QStringLiteral(" cannot be shown: ") + levelError_;
    }
    return text;
}

QString LoupeModel::previewText() const {
    if (!preview_) {
        return {};
    }
    const auto figures = [](const PictureDistance& d) {
        // No PSNR value means there is no difference to measure, so the word replaces the number.
        const QString psnr = d.psnrRgb ? QStringLiteral("%1 dB").arg(*d.psnrRgb, 0, 'f', 2)
                                       : QStringLiteral("identical");
        return QStringLiteral("PSNR %1  SSIM %2").arg(psnr).arg(d.ssim, 0, 'f', 4);
    };
    return QStringLiteral("Compressed: %1 as Texmill reads it; %2 standard")
        .arg(figures(preview_->distance), figures(preview_->standardDistance));
}

}  // namespace texmill
