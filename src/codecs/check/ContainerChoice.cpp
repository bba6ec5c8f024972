// The content decides, as it does for the readers: the file is taken as DDS
// when it starts with "DDS " or carries a DXT code at offset 84 (as the open
// command decides), as PTX when its first bytes are a PTX type and depth.
// A name that says PTX keeps a file with a stray code at 84 a PTX, so that
// the check can report that the program would open it as DDS. The name
// decides alone only where the content says nothing, and a name that says
// the other container is worth a warning: whoever reads it is misled.
#include "codecs/check/ContainerChoice.h"

#include <optional>

#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/TextureKind.h"

namespace texmill {

ContainerChoice ChooseContainer(std::span<const std::uint8_t> head, NamedAs named) {
    const bool ddsMagic = HasDdsMagic(head);
    const std::optional<TextureKind> kind = ClassifyTexture(head);
    const bool opensAsDds = kind && kind->container == Container::Dds;
    const bool opensAsPtx = kind && kind->container == Container::Ptx;
    const bool asPtx = !ddsMagic && (opensAsPtx || (opensAsDds && named == NamedAs::Ptx) ||
                                     (!kind && named == NamedAs::Ptx));
    const bool asDds = !asPtx && (ddsMagic || opensAsDds || named == NamedAs::Dds);
    const bool misleads = (asPtx && named == NamedAs::Dds) || (asDds && named == NamedAs::Ptx);
    return {asPtx   ? CheckedAs::Ptx
            : asDds ? CheckedAs::Dds
                    : CheckedAs::Neither,
            opensAsDds, misleads && (ddsMagic || kind.has_value())};
}

}  // namespace texmill
