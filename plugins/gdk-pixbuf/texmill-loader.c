/* The gdk-pixbuf loader for PTX and DDS textures: a thin adapter over
 * libtexmill's C interface, so GNOME programs and gdk-pixbuf-thumbnailer
 * show what the viewer shows.
 *
 * Only the incremental interface is offered: the bytes are gathered until
 * the load stops, then opened from memory (a texture's level table can sit
 * anywhere, so nothing is decoded early). When the caller asks for a size,
 * the smallest mip level that covers it is decoded and scaled, which keeps
 * a thumbnail of a large texture cheap. TEXMILL_READING picks the block
 * arithmetic, texmill (the default) or standard; any other value is an
 * error rather than a silent default, so a misspelt setting shows. */
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdlib.h>
#include <string.h>
#include <texmill/texmill.h>

/* A bound on what one load gathers, far above any texture the library
 * reads (2048 x 2048 with its chain), so a stream that never ends cannot
 * take the caller's memory. */
#define TEXMILL_LOADER_MAX_BYTES ((gsize)256 * 1024 * 1024)

typedef struct {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    GByteArray* bytes;
} TexmillLoad;

typedef struct {
    texmill_status status;
    GdkPixbufError code;
} StatusCode;

static const StatusCode status_codes[] = {
    {TEXMILL_ERROR_ARGUMENT, GDK_PIXBUF_ERROR_FAILED},
    {TEXMILL_ERROR_IO, GDK_PIXBUF_ERROR_FAILED},
    {TEXMILL_ERROR_NOT_A_TEXTURE, GDK_PIXBUF_ERROR_UNKNOWN_TYPE},
    {TEXMILL_ERROR_REFUSED, GDK_PIXBUF_ERROR_CORRUPT_IMAGE},
    {TEXMILL_ERROR_MEMORY, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY},
    {TEXMILL_ERROR_WRITE, GDK_PIXBUF_ERROR_FAILED},
};

typedef struct {
    const char* name;
    texmill_reading reading;
} ReadingName;

static const ReadingName reading_names[] = {
    {"texmill", TEXMILL_READING_TEXMILL},
    {"standard", TEXMILL_READING_STANDARD},
};

static void set_texmill_error(GError** error, const texmill_error* failure) {
    GdkPixbufError code = GDK_PIXBUF_ERROR_FAILED;
    for (size_t i = 0; i < G_N_ELEMENTS(status_codes); ++i) {
        if (status_codes[i].status == failure->status) {
            code = status_codes[i].code;
        }
    }
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, failure->message);
}

static gboolean chosen_reading(texmill_reading* reading, GError** error) {
    const char* value = g_getenv("TEXMILL_READING");
    if (value == NULL || *value == '\0') {
        *reading = TEXMILL_READING_TEXMILL;
        return TRUE;
    }
    for (size_t i = 0; i < G_N_ELEMENTS(reading_names); ++i) {
        if (strcmp(value, reading_names[i].name) == 0) {
            *reading = reading_names[i].reading;
            return TRUE;
        }
    }
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                "TEXMILL_READING is \"%s\"; it takes texmill or standard", value);
    return FALSE;
}

static gpointer texmill_begin_load(GdkPixbufModuleSizeFunc size_func,
                                   GdkPixbufModulePreparedFunc prepared_func,
                                   GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data,
                                   GError** error) {
    (void)error;
    TexmillLoad* load = g_new0(TexmillLoad, 1);
    load->size_func = size_func;
    load->prepared_func = prepared_func;
    load->updated_func = updated_func;
    load->user_data = user_data;
    load->bytes = g_byte_array_new();
    return load;
}

static gboolean texmill_load_increment(gpointer context, const guchar* buffer, guint size,
                                       GError** error) {
    TexmillLoad* load = context;
    if (load->bytes->len + (gsize)size > TEXMILL_LOADER_MAX_BYTES) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                    "The file is larger than any texture Texmill reads (%u MiB)",
                    (unsigned)(TEXMILL_LOADER_MAX_BYTES >> 20));
        return FALSE;
    }
    g_byte_array_append(load->bytes, buffer, size);
    return TRUE;
}

/* A pixbuf of one decoded level, with alpha only when the texture has it
 * (so an opaque thumbnail is written without an alpha channel). */
static GdkPixbuf* decode_level(const texmill_texture* texture, int level, gboolean has_alpha,
                               texmill_reading reading, GError** error) {
    int width = 0;
    int height = 0;
    texmill_error failure;
    if (texmill_level_size(texture, level, &width, &height) != TEXMILL_OK) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                    "Level %d of the texture has no size", level);
        return NULL;
    }
    const size_t stride = (size_t)width * 4;
    guint8* rgba = g_try_malloc(stride * (size_t)height);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, has_alpha, 8, width, height);
    if (rgba == NULL || pixbuf == NULL) {
        g_free(rgba);
        g_clear_object(&pixbuf);
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    "Not enough memory for a %d x %d image", width, height);
        return NULL;
    }
    if (texmill_decode_level(texture, level, reading, rgba, stride, &failure) != TEXMILL_OK) {
        g_free(rgba);
        g_object_unref(pixbuf);
        set_texmill_error(error, &failure);
        return NULL;
    }
    const int channels = has_alpha ? 4 : 3;
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        const guint8* from = rgba + (size_t)y * stride;
        guint8* to = pixels + (size_t)y * (size_t)rowstride;
        for (int x = 0; x < width; ++x) {
            memcpy(to + (size_t)x * (size_t)channels, from + (size_t)x * 4, (size_t)channels);
        }
    }
    g_free(rgba);
    return pixbuf;
}

/* Decodes what the caller wants: the size the size callback settles on,
 * from the smallest level that covers it. */
static GdkPixbuf* load_texture(TexmillLoad* load, const texmill_texture* texture, gboolean* wanted,
                               GError** error) {
    texmill_info info;
    texmill_reading reading;
    if (texmill_get_info(texture, &info) != TEXMILL_OK) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                            "The texture could not be described");
        return NULL;
    }
    if (!chosen_reading(&reading, error)) {
        return NULL;
    }
    int width = info.width;
    int height = info.height;
    if (load->size_func != NULL) {
        load->size_func(&width, &height, load->user_data);
    }
    /* A size of zero asks for the description alone. */
    *wanted = width > 0 && height > 0;
    if (!*wanted) {
        return NULL;
    }
    const int level = texmill_level_for_size(texture, width, height);
    GdkPixbuf* decoded = decode_level(texture, level, info.has_alpha != 0, reading, error);
    if (decoded == NULL) {
        return NULL;
    }
    if (gdk_pixbuf_get_width(decoded) == width && gdk_pixbuf_get_height(decoded) == height) {
        return decoded;
    }
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(decoded, width, height, GDK_INTERP_BILINEAR);
    g_object_unref(decoded);
    if (scaled == NULL) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    "Not enough memory to scale the texture to %d x %d", width, height);
    }
    return scaled;
}

static gboolean texmill_stop_load(gpointer context, GError** error) {
    TexmillLoad* load = context;
    texmill_texture* texture = NULL;
    texmill_error failure;
    gboolean done = FALSE;
    if (texmill_open_memory(load->bytes->data, load->bytes->len, &texture, &failure) !=
        TEXMILL_OK) {
        set_texmill_error(error, &failure);
    } else {
        gboolean wanted = TRUE;
        GdkPixbuf* pixbuf = load_texture(load, texture, &wanted, error);
        done = pixbuf != NULL || !wanted;
        if (pixbuf != NULL) {
            if (load->prepared_func != NULL) {
                load->prepared_func(pixbuf, NULL, load->user_data);
            }
            if (load->updated_func != NULL) {
                load->updated_func(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf),
                                   gdk_pixbuf_get_height(pixbuf), load->user_data);
            }
            g_object_unref(pixbuf);
        }
        texmill_close(texture);
    }
    g_byte_array_unref(load->bytes);
    g_free(load);
    return done;
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->begin_load = texmill_begin_load;
    module->load_increment = texmill_load_increment;
    module->stop_load = texmill_stop_load;
}

/* A DDS file starts with its magic. A PTX file has none: its type byte is
 * 0 or 1, its depth 24 or 32 and the two bytes after them 0, so a text
 * file, whose first byte is printable, never matches. */
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    static GdkPixbufModulePattern signature[] = {
        {"DDS ", NULL, 100},        {"x\x18xx", "z zz", 80}, {"x xx", "z zz", 80},
        {"\x01\x18xx", "  zz", 80}, {"\x01 xx", "  zz", 80}, {NULL, NULL, 0},
    };
    static gchar* mime_types[] = {"image/x-zentra-ptx", "application/x-zentra-ptx", "image/x-dds",
                                  NULL};
    static gchar* extensions[] = {"ptx", "dds", NULL};

    info->name = "texmill";
    info->signature = signature;
    info->description = "PTX and DDS textures";
    info->mime_types = mime_types;
    info->extensions = extensions;
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = "MIT";
}
