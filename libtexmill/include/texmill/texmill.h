/* libtexmill: reading and writing the PTX textures of Zentra1 and Zentra2,
 * and reading DDS textures, from any program that can call C.
 *
 * One texture handle holds what a file's header says and where its bytes
 * are (a copy of memory, or the file's path, read again by each decode so
 * that an open handle costs no more than its header); it is read-only once
 * opened, so several threads may decode levels of one handle at once, and
 * different handles never share state. Nothing here keeps global state,
 * prints, or exits.
 *
 * Every call that can fail returns a texmill_status and, when given a
 * texmill_error, fills it with the status and the same message text
 * texmill-cli prints for the same failure. Pixels cross the API as straight
 * (not premultiplied) 8-bit R, G, B, A bytes, rows top first.
 */
#ifndef TEXMILL_TEXMILL_H
#define TEXMILL_TEXMILL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TEXMILL_BUILDING_LIBRARY)
#define TEXMILL_API __attribute__((visibility("default")))
#else
#define TEXMILL_API
#endif

typedef enum texmill_status {
    TEXMILL_OK = 0,
    /* An argument is missing or out of range (a null pointer, a level the
     * file does not have, a buffer too small). */
    TEXMILL_ERROR_ARGUMENT = 1,
    /* The file could not be opened, read or written. */
    TEXMILL_ERROR_IO = 2,
    /* The bytes are neither a PTX nor a DDS texture. */
    TEXMILL_ERROR_NOT_A_TEXTURE = 3,
    /* A PTX or DDS texture that the reader refuses: damaged, cut short, or
     * of a kind it does not read. */
    TEXMILL_ERROR_REFUSED = 4,
    /* Memory ran out. */
    TEXMILL_ERROR_MEMORY = 5,
    /* A picture that a PTX file cannot hold, or a compressor failure. */
    TEXMILL_ERROR_WRITE = 6
} texmill_status;

typedef struct texmill_error {
    texmill_status status;
    /* NUL-terminated UTF-8, cut at a character boundary if longer. */
    char message[1024];
} texmill_error;

/* How block-compressed levels are turned into pixels. The two differ only
 * for DXT1, DXT3 and DXT5 blocks. */
typedef enum texmill_reading {
    /* Texmill's own block arithmetic: the pixels the viewer shows and
     * texmill-cli convert writes. */
    TEXMILL_READING_TEXMILL = 0,
    /* The standard block arithmetic graphics hardware and other tools
     * decode with (5 and 6-bit ends widened by bit replication, four colours
     * whenever the first end is greater). */
    TEXMILL_READING_STANDARD = 1
} texmill_reading;

typedef enum texmill_container {
    TEXMILL_CONTAINER_PTX = 0,
    TEXMILL_CONTAINER_DDS = 1
} texmill_container;

typedef struct texmill_texture texmill_texture;

typedef struct texmill_info {
    texmill_container container;
    /* Sides of level 0. */
    int width;
    int height;
    /* The level count the header states, as texmill-cli info shows it. */
    int levels_stated;
    /* Levels that can be decoded: level 0 through levels_readable - 1
     * (at least 1). */
    int levels_readable;
    /* The stored texels carry alpha. */
    int has_alpha;
    int block_compressed;
    /* Level 0 is stored LZSS-packed (PTX only). */
    int packed;
    /* The fade colour written in a PTX header; has_fade is 0 and the
     * colour black for DDS files, which carry none. */
    int has_fade;
    uint8_t fade_red;
    uint8_t fade_green;
    uint8_t fade_blue;
    /* "DXT1", "BC7", "uncompressed", ... */
    char format_name[16];
    /* What the window and texmill-cli info call it: "DXT5 compressed",
     * "Uncompressed", ... */
    char format_label[48];
    /* Room to grow without changing the structure's size. */
    int reserved[8];
} texmill_info;

/* The release, e.g. "1.1c". */
TEXMILL_API const char* texmill_version(void);

/* Open a texture from a path (bytes as the system takes them) or from
 * memory (copied; the caller may free it on return). On failure *texture is
 * set to NULL. Opening reads the header and the level records (and walks a
 * packed first level's stream), not the levels' pixels; each decode reads
 * its level alone from the file again. A later level whose packed data
 * unpacks short is refused when decoded; a file changed in between fails to
 * decode with TEXMILL_ERROR_IO. */
TEXMILL_API texmill_status texmill_open_file(const char* path, texmill_texture** texture,
                                             texmill_error* error);
TEXMILL_API texmill_status texmill_open_memory(const void* bytes, size_t size,
                                               texmill_texture** texture, texmill_error* error);
/* NULL is accepted. */
TEXMILL_API void texmill_close(texmill_texture* texture);

TEXMILL_API texmill_status texmill_get_info(const texmill_texture* texture, texmill_info* info);

/* Sides of level `level` (0 the largest). */
TEXMILL_API texmill_status texmill_level_size(const texmill_texture* texture, int level, int* width,
                                              int* height);

/* The smallest readable level whose sides are both at least width x height
 * (the aspect kept), or level 0 when none is that large: what a thumbnail
 * of that size should decode. */
TEXMILL_API int texmill_level_for_size(const texmill_texture* texture, int width, int height);

/* Decode level `level` into `rgba`, rows `stride` bytes apart (at least 4 x
 * the level's width), straight RGBA. */
TEXMILL_API texmill_status texmill_decode_level(const texmill_texture* texture, int level,
                                                texmill_reading reading, uint8_t* rgba,
                                                size_t stride, texmill_error* error);

typedef enum texmill_encoding {
    /* 32-bit B, G, R, A levels, the house mip chain. */
    TEXMILL_ENCODING_UNCOMPRESSED = 0,
    TEXMILL_ENCODING_DXT1 = 1,
    TEXMILL_ENCODING_DXT5 = 2
} texmill_encoding;

typedef enum texmill_quality {
    TEXMILL_QUALITY_NORMAL = 0,
    TEXMILL_QUALITY_FAST = 1,
    TEXMILL_QUALITY_BEST = 2
} texmill_quality;

typedef enum texmill_fade {
    /* The fade colour measured from the picture, as the window measures it. */
    TEXMILL_FADE_MEASURED = 0,
    /* fade_red, fade_green, fade_blue as given. */
    TEXMILL_FADE_GIVEN = 1
} texmill_fade;

/* One picture: level 0, or a level given by the caller. */
typedef struct texmill_image {
    const uint8_t* rgba;
    int width;
    int height;
    size_t stride;
} texmill_image;

typedef struct texmill_write_options {
    texmill_encoding encoding;
    /* Compressed encodings only. */
    texmill_quality quality;
    texmill_fade fade;
    uint8_t fade_red;
    uint8_t fade_green;
    uint8_t fade_blue;
    /* 1: level 0 alone; 0: the full chain, made from level 0 as texmill-cli
     * convert makes it. */
    int mip_levels;
    int reserved[8];
} texmill_write_options;

/* Fills `options` with the defaults texmill-cli convert uses for a .ptx
 * output: uncompressed, normal quality, the measured fade, the full chain. */
TEXMILL_API void texmill_write_options_init(texmill_write_options* options);

/* Write a PTX file of `picture` to `path`, atomically: the file is either
 * the whole new texture or as it was. Sides texmill-cli convert refuses
 * for a .ptx output are refused with its message. DXT5 keeps the alpha and
 * DXT1 drops it; uncompressed, the file is 32-bit when a texel's alpha is
 * below 255 and 24-bit otherwise (both read back as the same pixels). */
TEXMILL_API texmill_status texmill_write_ptx(const char* path, const texmill_image* picture,
                                             const texmill_write_options* options,
                                             texmill_error* error);

/* The same with every level given, largest first, each half the one before
 * (rounded down, at least 1): `count` levels from a full chain's start. */
TEXMILL_API texmill_status texmill_write_ptx_levels(const char* path, const texmill_image* levels,
                                                    int count, const texmill_write_options* options,
                                                    texmill_error* error);

#ifdef __cplusplus
}
#endif

#endif
