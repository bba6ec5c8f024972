/* Opens a PTX texture through libtexmill: level 0 becomes the image, and on
 * request every readable level becomes a layer of its own size at the top
 * left, largest on top, named "Level N (W×H)". Layers carry alpha only when
 * the stored texels do. The header's facts (format, stated levels, written
 * fade colour) go on the image as the texmill-ptx parasite. A file the
 * library refuses leaves no image behind. */
#include "ptx-load.h"

#include <libgimp/gimp.h>

#include "ptx-error.h"
#include "ptx-facts.h"

static gboolean add_level(gint32 image, const texmill_texture* texture, const texmill_info* info,
                          int level, texmill_reading reading, GError** error) {
    int width = 0, height = 0;
    texmill_level_size(texture, level, &width, &height);
    const gsize stride = (gsize)width * 4;
    guint8* rgba = g_try_malloc(stride * (gsize)height);
    if (!rgba) {
        g_set_error(error, PTX_ERROR, 0, "Not enough memory for a %d×%d level", width, height);
        return FALSE;
    }
    texmill_error failure;
    if (texmill_decode_level(texture, level, reading, rgba, stride, &failure) != TEXMILL_OK) {
        g_set_error_literal(error, PTX_ERROR, failure.status, failure.message);
        g_free(rgba);
        return FALSE;
    }
    gchar* name = g_strdup_printf("Level %d (%d×%d)", level, width, height);
    const gint32 layer = gimp_layer_new(image, name, width, height,
                                        info->has_alpha ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE, 100.0,
                                        gimp_image_get_default_new_layer_mode(image));
    g_free(name);
    /* Position `level` keeps the largest on top. */
    gimp_image_insert_layer(image, layer, -1, level);
    GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
    gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, width, height), 0, babl_format("R'G'B'A u8"), rgba,
                    (gint)stride);
    g_object_unref(buffer);
    g_free(rgba);
    return TRUE;
}

static void attach_facts(gint32 image, const texmill_info* info) {
    PtxFacts facts = {0};
    g_strlcpy(facts.format_label, info->format_label, sizeof facts.format_label);
    facts.levels = info->levels_stated;
    facts.has_fade = info->has_fade;
    facts.fade[0] = info->fade_red;
    facts.fade[1] = info->fade_green;
    facts.fade[2] = info->fade_blue;
    ptx_facts_attach(image, &facts);
}

gint32 ptx_load(const gchar* filename, const PtxLoadOptions* options, GError** error) {
    texmill_texture* texture = NULL;
    texmill_error failure;
    if (texmill_open_file(filename, &texture, &failure) != TEXMILL_OK) {
        g_set_error_literal(error, PTX_ERROR, failure.status, failure.message);
        return -1;
    }
    texmill_info info;
    texmill_get_info(texture, &info);
    gimp_progress_init_printf("Opening '%s'", gimp_filename_to_utf8(filename));

    const gint32 image = gimp_image_new(info.width, info.height, GIMP_RGB);
    gimp_image_set_filename(image, filename);
    const int count = options->all_levels ? info.levels_readable : 1;
    for (int level = 0; level < count; ++level) {
        if (!add_level(image, texture, &info, level, options->reading, error)) {
            gimp_image_delete(image);
            texmill_close(texture);
            return -1;
        }
        gimp_progress_update((gdouble)(level + 1) / count);
    }
    attach_facts(image, &info);
    texmill_close(texture);
    return image;
}
