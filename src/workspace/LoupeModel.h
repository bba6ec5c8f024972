// What the loupe window shows, without widgets: the levels of the
// texture the main window holds, the level shown and its pixels, the
// channel view, and the text about the pixel under the cursor, with what
// the blocks say about it for block-compressed levels.
//
// Where the levels come from: the file the main window opened, read whole
// through the block-chain reader, as long as its first level is the image
// the main window holds; an image imported or edited since then has no
// file behind it and is the one level. When the file's chain cannot be
// read, its first level is still the image the main window read, and every
// later level says why it cannot be shown.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/LevelSource.h"
#include "image/ImageStore.h"
#include "workspace/ChannelImage.h"
#include "workspace/CompressedPreview.h"

namespace texmill {

// The levels of the image in `store`, with `path` the file it was read from
// (bytes as the system gave them) if any.
std::unique_ptr<LevelSource> OpenShownLevels(const std::optional<std::string>& path,
                                             const ImageStore& store);

class LoupeModel {
public:
    explicit LoupeModel(std::unique_ptr<LevelSource> levels);

    int levelCount() const { return levels_->count(); }
    int level() const { return level_; }
    bool hasAlpha() const { return levels_->hasAlpha(); }
    // Shows level `level`, clamped to the chain; drops a compressed preview.
    void setLevel(int level);
    void nextLevel() { setLevel(level_ + 1); }
    void previousLevel() { setLevel(level_ - 1); }

    // The sides of the level shown, also when it could not be read.
    LevelSides sides() const { return levels_->sides(level_); }
    // Why the level shown cannot be read; empty when it was read.
    const QString& levelError() const { return levelError_; }
    // The level's R, G, B, A rows; empty when it could not be read.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    Channels channels() const { return channels_; }
    void setChannels(Channels channels) { channels_ = channels; }
    // The level, or its compressed preview when one is shown, in the
    // channel view; a null image when the level could not be read.
    QImage image() const;

    // The compressed preview of the level shown, made elsewhere (it takes
    // the compressor's time); shown until cleared or the level changes.
    // `rendered`, when not null, is the preview already drawn in the view
    // `renderedAs`, made where the preview was made so that the window
    // need not draw it again.
    void setPreview(CompressedPreview preview, QImage rendered = {},
                    Channels renderedAs = Channels::Rgb);
    void clearPreview() {
        preview_.reset();
        rendered_ = QImage();
    }
    const std::optional<CompressedPreview>& preview() const { return preview_; }

    // "x 12  y 40   R 200  G 10  B 5  A 255" and, for block levels, the
    // block, its endpoints, mode and the texel's index; empty outside the
    // level.
    QString describePixel(QPoint pixel) const;
    // What the blocks of the level or preview shown say about a texel;
    // none outside block levels.
    std::optional<BlockTexel> blockAt(QPoint pixel) const;
    // "Level 2 (0 to 8): 512 x 512" or with the reason it cannot be shown.
    QString levelText() const;
    // The preview's figures in both readings ("Compressed: PSNR 38.21 dB
    // SSIM 0.9876 as Texmill reads it; PSNR 38.02 dB  SSIM 0.9871
    // standard"), or empty when none is shown.
    QString previewText() const;

private:
    void decodeLevel();

    std::unique_ptr<LevelSource> levels_;
    int level_ = 0;
    Channels channels_ = Channels::Rgb;
    std::vector<std::uint8_t> pixels_;
    QString levelError_;
    std::optional<CompressedPreview> preview_;
    QImage rendered_;
    Channels renderedAs_ = Channels::Rgb;
};

}  // namespace texmill
