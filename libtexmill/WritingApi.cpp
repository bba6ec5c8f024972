// The writing half of the C interface: default options and the two PTX
// writes, thin wrappers over PtxWriting.h.
#include "ErrorReport.h"
#include "PtxWriting.h"
#include "texmill/texmill.h"

using namespace texmill;
using namespace texmill::library;

extern "C" {

void texmill_write_options_init(texmill_write_options* options) {
    if (options == nullptr) {
        return;
    }
    *options = texmill_write_options{};
    options->encoding = TEXMILL_ENCODING_UNCOMPRESSED;
    options->quality = TEXMILL_QUALITY_NORMAL;
    options->fade = TEXMILL_FADE_MEASURED;
    options->mip_levels = 0;
}

}  // extern "C"

namespace {

// `given`: the levels are the caller's, not made from the first.
texmill_status write(const char* path, const texmill_image* levels, int count, bool given,
                     const texmill_write_options* options, texmill_error* error) {
    return Guarded({}, TEXMILL_ERROR_WRITE, error, [&] {
        if (path == nullptr || levels == nullptr || count < 1 || options == nullptr) {
            throw ArgumentError("The path, the pictures or the options are missing");
        }
        WritePtxFile(path, {levels, static_cast<std::size_t>(count)}, given, *options);
    });
}

}  // namespace

extern "C" {

texmill_status texmill_write_ptx(const char* path, const texmill_image* picture,
                                 const texmill_write_options* options, texmill_error* error) {
    return write(path, picture, 1, false, options, error);
}

texmill_status texmill_write_ptx_levels(const char* path, const texmill_image* levels, int count,
                                        const texmill_write_options* options,
                                        texmill_error* error) {
    return write(path, levels, count, true, options, error);
}

}  // extern "C"
