/* Writing a GIMP image as a PTX file through libtexmill: the choices an
 * export takes, shared by the dialog and the procedure's arguments. */
#ifndef PTX_EXPORT_H
#define PTX_EXPORT_H

#include <glib.h>
#include <texmill/texmill.h>

/* The argument values of the export procedure; keep them stable, scripts
 * pass them as numbers. */
typedef enum {
    /* The house chain, made by the library from the visible image. */
    PTX_LEVELS_MADE = 0,
    /* One level a visible layer, top first, each half the one before. */
    PTX_LEVELS_FROM_LAYERS = 1
} PtxLevelSource;

typedef enum {
    PTX_FADE_MEASURED = 0,
    /* The colour written in the PTX file the image was opened from. */
    PTX_FADE_FROM_FILE = 1,
    PTX_FADE_TYPED = 2
} PtxFadeSource;

typedef struct {
    texmill_encoding encoding;
    texmill_quality quality;
    PtxLevelSource level_source;
    /* A made chain: 0 the whole chain, N at most N levels. */
    gint mip_levels;
    PtxFadeSource fade_source;
    guint8 fade[3]; /* the typed colour: red, green, blue */
} PtxExportOptions;

/* Uncompressed, normal quality, the whole made chain, and the fade colour
 * from the file when the image came from one with a fade colour (which is
 * then also the typed colour to start from), measured otherwise.
 * `file_fade` is NULL for an image without one. */
void ptx_export_options_init(PtxExportOptions* options, const guint8* file_fade);

/* FALSE with `error` set when the options do not fit the image or the library
 * refuses; the file at `filename` is then as it was. */
gboolean ptx_export(const gchar* filename, gint32 image, const PtxExportOptions* options,
                    GError** error);

#endif
