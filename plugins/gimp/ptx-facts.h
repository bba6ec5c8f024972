/* What a PTX file's header said when it was opened, kept on the image as a
 * persistent parasite (it travels in XCF files), so that an export can write
 * the same fade colour again and a user or script can see what the file was.
 * The parasite is plain text, one "key=value" a line, e.g.
 *   format=DXT5 compressed
 *   levels=3
 *   fade=10,20,30
 * with no fade line for a texture that carries none. */
#ifndef PTX_FACTS_H
#define PTX_FACTS_H

#include <glib.h>

#define PTX_FACTS_PARASITE "texmill-ptx"

typedef struct {
    gchar format_label[48];
    /* The level count the header states. */
    gint levels;
    gboolean has_fade;
    guint8 fade[3]; /* red, green, blue */
} PtxFacts;

void ptx_facts_attach(gint32 image, const PtxFacts* facts);

/* FALSE when the image has no such parasite or it holds no readable facts;
 * a parasite without a fade line gives has_fade FALSE. */
gboolean ptx_facts_find(gint32 image, PtxFacts* facts);

#endif
