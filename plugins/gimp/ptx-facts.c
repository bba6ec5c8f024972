/* The "texmill-ptx" parasite: the file's facts written as text on opening and
 * read back by the export. Reading is forgiving: unknown keys are skipped and
 * a fade with a part outside 0..255 counts as no fade, since a parasite can
 * be edited by hand or by a script. */
#include "ptx-facts.h"

#include <libgimp/gimp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void ptx_facts_attach(gint32 image, const PtxFacts* facts) {
    GString* text = g_string_new(NULL);
    g_string_append_printf(text, "format=%s\nlevels=%d\n", facts->format_label, facts->levels);
    if (facts->has_fade) {
        g_string_append_printf(text, "fade=%u,%u,%u\n", facts->fade[0], facts->fade[1],
                               facts->fade[2]);
    }
    /* The terminating NUL travels with the text, so readers may treat the
     * data as a C string. */
    GimpParasite* parasite = gimp_parasite_new(PTX_FACTS_PARASITE, GIMP_PARASITE_PERSISTENT,
                                               (guint32)text->len + 1, text->str);
    gimp_image_attach_parasite(image, parasite);
    gimp_parasite_free(parasite);
    g_string_free(text, TRUE);
}

static void read_line(const gchar* line, PtxFacts* facts, gboolean* any) {
    unsigned red, green, blue;
    char tail;
    if (g_str_has_prefix(line, "format=")) {
        g_strlcpy(facts->format_label, line + strlen("format="), sizeof facts->format_label);
        *any = TRUE;
    } else if (g_str_has_prefix(line, "levels=")) {
        facts->levels = atoi(line + strlen("levels="));
        *any = TRUE;
    } else if (sscanf(line, "fade=%u,%u,%u%c", &red, &green, &blue, &tail) == 3 && red <= 255 &&
               green <= 255 && blue <= 255) {
        facts->has_fade = TRUE;
        facts->fade[0] = (guint8)red;
        facts->fade[1] = (guint8)green;
        facts->fade[2] = (guint8)blue;
        *any = TRUE;
    }
}

gboolean ptx_facts_find(gint32 image, PtxFacts* facts) {
    memset(facts, 0, sizeof *facts);
    GimpParasite* parasite = gimp_image_get_parasite(image, PTX_FACTS_PARASITE);
    if (!parasite) {
        return FALSE;
    }
    /* The data need not end in NUL when a script wrote it. */
    gchar* text = g_strndup(gimp_parasite_data(parasite), gimp_parasite_data_size(parasite));
    gimp_parasite_free(parasite);
    gchar** lines = g_strsplit(text, "\n", -1);
    gboolean any = FALSE;
    for (gchar** line = lines; *line; ++line) {
        read_line(*line, facts, &any);
    }
    g_strfreev(lines);
    g_free(text);
    return any;
}
