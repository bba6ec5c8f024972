/* Opening a PTX file as a GIMP image through libtexmill. */
#ifndef PTX_LOAD_H
#define PTX_LOAD_H

#include <glib.h>
#include <texmill/texmill.h>

typedef struct {
    /* Every readable level as a layer of its own, largest on top; otherwise
     * level 0 alone. */
    gboolean all_levels;
    texmill_reading reading;
} PtxLoadOptions;

/* The new image, or -1 with `error` set to the library's message. */
gint32 ptx_load(const gchar* filename, const PtxLoadOptions* options, GError** error);

#endif
