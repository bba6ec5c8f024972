// The QImageIOHandler of PTX and DDS textures: one handler reads one file
// through libtexmill, each mip level an image of its own (image 0 the
// largest). The texture is opened once, on the first question that needs
// it: a plain file by its name, any other device from its bytes. The size,
// the level count and the pixel format come from the header without
// decoding a pixel. A scaled read decodes the smallest level
// that still covers the size asked for and scales that, so a thumbnail of
// a large texture costs a small level's decoding. Writing makes a PTX file
// (PtxImageWriter).
#pragma once

#include <texmill/texmill.h>
#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>
#include <QString>
#include <memory>

namespace texmill::qt {

class TexmillImageHandler : public QImageIOHandler {
public:
    TexmillImageHandler();
    ~TexmillImageHandler() override;

    // Whether `device` starts with a texture this handler reads; the device
    // is only peeked at.
    static bool canRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;
    bool write(const QImage& image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    int imageCount() const override;
    int currentImageNumber() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;

private:
    struct TextureClose {
        void operator()(texmill_texture* texture) const { texmill_close(texture); }
    };

    // Opens the texture once; false when it is refused, with the reader's
    // message kept for the Description option.
    bool open() const;
    QSize levelSize(int level) const;

    mutable std::unique_ptr<texmill_texture, TextureClose> texture_;
    mutable texmill_info info_{};
    mutable bool opened_ = false;
    mutable QString failure_;
    int level_ = 0;
    QSize scaledSize_;
    QByteArray subType_;
    int quality_ = -1;
};

}  // namespace texmill::qt
