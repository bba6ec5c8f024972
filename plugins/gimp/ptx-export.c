/* Exports the visible image as a PTX file through libtexmill. Pixels leave
 * GIMP as 8-bit sRGB R, G, B, A whatever the image's mode and precision
 * (babl converts). Made levels start from the composite of every visible
 * layer at the image's size; levels from layers take each visible top-level
 * layer's own pixels, ignoring its offset, so a file opened with all its
 * levels goes back out as it came. The library writes atomically and judges
 * the sides; the plug-in checks only what it alone knows: that the image came
 * from a PTX file with a fade colour when that colour is asked for. */
#include "ptx-export.h"

#include <libgimp/gimp.h>
#include <string.h>

#include "ptx-error.h"
#include "ptx-facts.h"

/* The pictures handed to the library, level 0 first. `pixels` owns the memory, while the entries
   of `levels` only point into it, so both must live until the write is over. `count` covers the
   entries pictures_free has to look at. */
typedef struct {
    texmill_image* levels;
    guint8** pixels;
    gint count;
} Pictures;

/* Works on a zeroed or half-filled struct too, because g_free accepts NULL; ptx_export relies on
   this to clean up after a failed read. */
static void pictures_free(Pictures* pictures) {
    for (gint i = 0; i < pictures->count; ++i) {
        g_free(pictures->pixels[i]);
    }
    g_free(pictures->pixels);
    g_free(pictures->levels);
}

/* Fills entry `index` of both arrays, which the caller has allocated, and leaves them untouched on
   failure. It does not change `count`; that is up to the caller. */
static gboolean read_drawable(gint32 drawable, Pictures* pictures, gint index, GError** error) {
    GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
    const gint width = gegl_buffer_get_width(buffer);
    const gint height = gegl_buffer_get_height(buffer);
    const gsize stride = (gsize)width * 4;
    /* The size is worked out in gsize so that large sides do not overflow a gint: 300×200 gives a
       stride of 1200 and 240000 bytes. The trying variant returns NULL where g_malloc would end
       the plug-in. */
    guint8* rgba = g_try_malloc(stride * (gsize)height);
    if (!rgba) {
        g_object_unref(buffer);
        g_set_error(error, PTX_ERROR, 0, "Not enough memory for a %d×%d picture", width, height);
        return FALSE;
    }
    /* The rectangle is in the drawable's own coordinates, starting at 0, 0, which is why a layer's
       offset in the image plays no part. */
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, width, height), 1.0, babl_format("R'G'B'A u8"),
                    rgba, (gint)stride, GEGL_ABYSS_NONE);
    g_object_unref(buffer);
    pictures->pixels[index] = rgba;
    pictures->levels[index] = (texmill_image){rgba, width, height, stride};
    return TRUE;
}

/* Flattens through a temporary layer that is never inserted into the image. Nothing else would
   remove it, so it is deleted whether or not the read succeeded; by then its pixels have been
   copied. */
static gboolean read_composite(gint32 image, Pictures* pictures, GError** error) {
    pictures->levels = g_new0(texmill_image, 1);
    pictures->pixels = g_new0(guint8*, 1);
    pictures->count = 1;
    const gint32 composite = gimp_layer_new_from_visible(image, image, "PTX export");
    const gboolean read = read_drawable(composite, pictures, 0, error);
    gimp_item_delete(composite);
    return read;
}

/* GIMP lists layers from the top down, so the topmost visible one becomes level 0. With visible
   sides of 256 and 64 and a hidden 128 between them, levels 0 and 1 are the 256 and the 64: a
   hidden layer leaves no gap. */
static gboolean read_visible_layers(gint32 image, Pictures* pictures, GError** error) {
    gint count = 0;
    gint* layers = gimp_image_get_layers(image, &count);
    pictures->levels = g_new0(texmill_image, count ? count : 1);
    pictures->pixels = g_new0(guint8*, count ? count : 1);
    gboolean read = TRUE;
    for (gint i = 0; i < count && read; ++i) {
        if (gimp_item_get_visible(layers[i])) {
            read = read_drawable(layers[i], pictures, pictures->count, error);
            /* Adds 1 for a layer read and 0 for a failure, so `count` only ever covers filled
               entries. */
            pictures->count += read;
        }
    }
    g_free(layers);
    /* Checked only when no read failed, since in that case `error` is already set and must not be
       set again. */
    if (read && pictures->count == 0) {
        g_set_error_literal(error, PTX_ERROR, 0,
                            "No layer is visible: the levels are taken from the visible layers");
        return FALSE;
    }
    return read;
}

/* Turns the three fade sources into the library's two modes, measured or given; a colour from the
   file and a typed one differ only in where the bytes come from. */
static gboolean choose_fade(gint32 image, const PtxExportOptions* options,
                            texmill_write_options* written, GError** error) {
    PtxFacts facts;
    switch (options->fade_source) {
        case PTX_FADE_MEASURED:
            written->fade = TEXMILL_FADE_MEASURED;
            return TRUE;
        case PTX_FADE_FROM_FILE:
            /* The facts are looked at only once they have been found. Interactive and repeated
               exports replace this source beforehand when the colour is lacking, so this mainly
               answers calls that pass their options as arguments. */
            if (!ptx_facts_find(image, &facts) || !facts.has_fade) {
                g_set_error_literal(error, PTX_ERROR, 0,
                                    "The image was not opened from a PTX file with a fade colour: "
                                    "choose the measured or a typed fade colour");
                return FALSE;
            }
            written->fade = TEXMILL_FADE_GIVEN;
            written->fade_red = facts.fade[0];
            written->fade_green = facts.fade[1];
            written->fade_blue = facts.fade[2];
            return TRUE;
        case PTX_FADE_TYPED:
            written->fade = TEXMILL_FADE_GIVEN;
            written->fade_red = options->fade[0];
            written->fade_green = options->fade[1];
            written->fade_blue = options->fade[2];
            return TRUE;
    }
    g_set_error(error, PTX_ERROR, 0, "Unknown fade colour source %d", options->fade_source);
    return FALSE;
}

/* Takes encoding, quality, level count and colour from the library's defaults. `file_fade` may be
   NULL; otherwise it selects the file's colour as the source and must hold as many bytes as the
   fade array. */
void ptx_export_options_init(PtxExportOptions* options, const guint8* file_fade) {
    texmill_write_options defaults;
    texmill_write_options_init(&defaults);
    *options = (PtxExportOptions){
        .encoding = defaults.encoding,
        .quality = defaults.quality,
        .level_source = PTX_LEVELS_MADE,
        .mip_levels = defaults.mip_levels,
        .fade_source = file_fade ? PTX_FADE_FROM_FILE : PTX_FADE_MEASURED,
        .fade = {defaults.fade_red, defaults.fade_green, defaults.fade_blue},
    };
    /* Also fills the typed colour, so a user who switches to typing starts from the file's colour. */
    if (file_fade) {
        memcpy(options->fade, file_fade, sizeof options->fade);
    }
}

/* Returns FALSE with `error` set by whichever step failed first: fade, reading or writing. */
gboolean ptx_export(const gchar* filename, gint32 image, const PtxExportOptions* options,
                    GError** error) {
    texmill_write_options written;
    texmill_write_options_init(&written);
    written.encoding = options->encoding;
    written.quality = options->quality;
    written.mip_levels = options->mip_levels;
    /* Comes before the pixels are read, so a missing fade colour is reported without the cost of
       copying the image. */
    if (!choose_fade(image, options, &written, error)) {
        return FALSE;
    }
    gimp_progress_init_printf("Exporting '%s'", gimp_filename_to_utf8(filename));
    Pictures pictures = {0};
    const gboolean from_layers = options->level_source == PTX_LEVELS_FROM_LAYERS;
    gboolean exported = from_layers ? read_visible_layers(image, &pictures, error)
                                    : read_composite(image, &pictures, error);
    if (exported) {
        texmill_error failure;
        const texmill_status status =
            from_layers ? texmill_write_ptx_levels(filename, pictures.levels, pictures.count,
                                                   &written, &failure)
                        : texmill_write_ptx(filename, &pictures.levels[0], &written, &failure);
        if (status != TEXMILL_OK) {
            /* Carries the library's status as the error code and its message unchanged. */
            g_set_error_literal(error, PTX_ERROR, failure.status, failure.message);
            exported = FALSE;
        }
    }
    /* Reached after success and failure alike, and only after the write, because the library reads
       from these buffers. */
    pictures_free(&pictures);
    gimp_progress_update(1.0);
    return exported;
}
