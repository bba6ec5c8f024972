/* The GIMP 2.10 file plug-in for PTX textures: it registers a load and an
 * export procedure and turns their arguments into calls of ptx-load and
 * ptx-export, which do the work through libtexmill. Loading is known by the
 * extension and by a magic that holds what marks a PTX header (type 0 or 1,
 * depth 24 or 32, the two reserved bytes 0, at least the 24 bytes of header
 * and first record); a file named .ptx that fails it still comes here and
 * the library says why it is refused. DDS files stay with GIMP's own loader.
 * Loading takes its options as arguments only: GIMP shows no options dialog
 * for opening, and the defaults (level 0, Texmill's reading) are what the
 * viewer shows. Export shows its dialog in interactive runs, reuses the last
 * choices for "Export" without a dialog, and takes them as arguments
 * otherwise. */
#include <libgimp/gimp.h>
#include <string.h>

#include "ptx-error.h"
#include "ptx-export-dialog.h"
#include "ptx-export.h"
#include "ptx-facts.h"
#include "ptx-load.h"

#define LOAD_PROC "file-ptx-load"
#define EXPORT_PROC "file-ptx-export"
#define MIME_TYPE "image/x-zentra-ptx"

/* Two alternatives (type and depth as one big-endian short with the type's
 * low bit masked off: 24 or 32), each with the reserved bytes 0 and room for
 * the header and first record. The size test comes first since a chain
 * answers with its last test's kind of match, and a size match alone counts
 * for less. */
#define PTX_MAGIC                                   \
    "0&,size,>23,0&,short&0xfeff,0x0018,2,short,0," \
    "0&,size,>23,0&,short&0xfeff,0x0020,2,short,0"

static const GimpParamDef load_arguments[] = {
    {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
    {GIMP_PDB_STRING, "filename", "The name of the file to load"},
    {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    {GIMP_PDB_INT32, "all-levels",
     "Every readable mip level as a layer, largest on top (TRUE), or level 0 alone (FALSE)"},
    {GIMP_PDB_INT32, "reading",
     "How DXT blocks become pixels: Texmill's reading (0), as the viewer shows them, or the "
     "standard reading of graphics hardware (1)"},
};

static const GimpParamDef load_results[] = {
    {GIMP_PDB_IMAGE, "image", "The image opened"},
};

static const GimpParamDef export_arguments[] = {
    {GIMP_PDB_INT32, "run-mode",
     "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }"},
    {GIMP_PDB_IMAGE, "image", "The image to export (its visible layers)"},
    {GIMP_PDB_DRAWABLE, "drawable", "Unused: the whole visible image is exported"},
    {GIMP_PDB_STRING, "filename", "The name of the file to write"},
    {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    {GIMP_PDB_INT32, "encoding", "Uncompressed (0), DXT1 (1) or DXT5 (2)"},
    {GIMP_PDB_INT32, "quality", "How hard the compressor searches: normal (0), fast (1), best (2)"},
    {GIMP_PDB_INT32, "level-source",
     "Mip levels made from the image (0) or taken from the visible layers, top first, each half "
     "the one before (1)"},
    {GIMP_PDB_INT32, "mip-levels",
     "Levels made: 0 for the whole chain, N for at most N (1: level 0 alone)"},
    {GIMP_PDB_INT32, "fade-source",
     "The fade colour written: measured from the picture (0), the one written in the PTX file "
     "the image was opened from (1), or fade-red, fade-green, fade-blue (2)"},
    {GIMP_PDB_INT32, "fade-red", "Typed fade colour, red (0-255)"},
    {GIMP_PDB_INT32, "fade-green", "Typed fade colour, green (0-255)"},
    {GIMP_PDB_INT32, "fade-blue", "Typed fade colour, blue (0-255)"},
};

static void query(void) {
    gimp_install_procedure(
        LOAD_PROC, "Opens a PTX texture of Zentra1 and Zentra2",
        "Opens level 0 of a PTX texture as the image, or every mip level as a layer. The "
        "file's format, stated level count and written fade colour are kept in the image's "
        "\"" PTX_FACTS_PARASITE "\" parasite.",
        "Texmill developers", "Texmill developers", "2026", "Zentra PTX texture", NULL, GIMP_PLUGIN,
        G_N_ELEMENTS(load_arguments), G_N_ELEMENTS(load_results), load_arguments, load_results);
    gimp_register_file_handler_mime(LOAD_PROC, MIME_TYPE);
    gimp_register_magic_load_handler(LOAD_PROC, "ptx", "", PTX_MAGIC);

    gimp_install_procedure(
        EXPORT_PROC, "Exports the image as a PTX texture of Zentra1 and Zentra2",
        "Writes the visible image uncompressed or as DXT1 or DXT5 blocks, with mip levels "
        "made from it or taken from the visible layers, and a fade colour measured, typed, or "
        "kept from the PTX file the image was opened from.",
        "Texmill developers", "Texmill developers", "2026", "Zentra PTX texture",
        "RGB*, GRAY*, INDEXED*", GIMP_PLUGIN, G_N_ELEMENTS(export_arguments), 0, export_arguments,
        NULL);
    gimp_register_file_handler_mime(EXPORT_PROC, MIME_TYPE);
    gimp_register_save_handler(EXPORT_PROC, "ptx", "");
}

/* The procedures' own arguments after those every load (three) or export
 * (five) takes, each with the values it takes. */
enum { FIRST_LOAD_OPTION = 3, FIRST_EXPORT_OPTION = 5 };

typedef struct {
    gint low;
    gint high;
} Range;

static const Range load_option_ranges[] = {
    {FALSE, TRUE},
    {TEXMILL_READING_TEXMILL, TEXMILL_READING_STANDARD},
};

static const Range export_option_ranges[] = {
    {TEXMILL_ENCODING_UNCOMPRESSED, TEXMILL_ENCODING_DXT5},
    {TEXMILL_QUALITY_NORMAL, TEXMILL_QUALITY_BEST},
    {PTX_LEVELS_MADE, PTX_LEVELS_FROM_LAYERS},
    /* As texmill-cli's --mips takes. */
    {0, 100},
    {PTX_FADE_MEASURED, PTX_FADE_TYPED},
    {0, 255},
    {0, 255},
    {0, 255},
};

G_STATIC_ASSERT(G_N_ELEMENTS(load_option_ranges) ==
                G_N_ELEMENTS(load_arguments) - FIRST_LOAD_OPTION);
G_STATIC_ASSERT(G_N_ELEMENTS(export_option_ranges) ==
                G_N_ELEMENTS(export_arguments) - FIRST_EXPORT_OPTION);

/* Copies the integer arguments from `first` on into `values`, FALSE with
 * `error` naming the first one out of its range. */
static gboolean read_options(const GimpParam* params, const GimpParamDef* definitions, gint first,
                             const Range* ranges, gsize count, gint* values, GError** error) {
    for (gsize i = 0; i < count; ++i) {
        const gint value = params[first + (gint)i].data.d_int32;
        if (value < ranges[i].low || value > ranges[i].high) {
            g_set_error(error, PTX_ERROR, 0, "The argument %s is %d; it takes %d to %d",
                        definitions[first + (gint)i].name, value, ranges[i].low, ranges[i].high);
            return FALSE;
        }
        values[i] = value;
    }
    return TRUE;
}

static gboolean read_load_options(gint count, const GimpParam* params, PtxLoadOptions* options,
                                  GError** error) {
    *options = (PtxLoadOptions){.all_levels = FALSE, .reading = TEXMILL_READING_TEXMILL};
    /* GIMP's own Open passes only the arguments every load takes. */
    if (count == FIRST_LOAD_OPTION) {
        return TRUE;
    }
    gint values[G_N_ELEMENTS(load_option_ranges)];
    if (count != (gint)G_N_ELEMENTS(load_arguments) ||
        !read_options(params, load_arguments, FIRST_LOAD_OPTION, load_option_ranges,
                      G_N_ELEMENTS(values), values, error)) {
        return FALSE;
    }
    options->all_levels = values[0];
    options->reading = (texmill_reading)values[1];
    return TRUE;
}

static gboolean read_export_options(gint count, const GimpParam* params, PtxExportOptions* options,
                                    GError** error) {
    gint values[G_N_ELEMENTS(export_option_ranges)];
    if (count != (gint)G_N_ELEMENTS(export_arguments) ||
        !read_options(params, export_arguments, FIRST_EXPORT_OPTION, export_option_ranges,
                      G_N_ELEMENTS(values), values, error)) {
        return FALSE;
    }
    *options = (PtxExportOptions){
        .encoding = (texmill_encoding)values[0],
        .quality = (texmill_quality)values[1],
        .level_source = (PtxLevelSource)values[2],
        .mip_levels = values[3],
        .fade_source = (PtxFadeSource)values[4],
        .fade = {(guint8)values[5], (guint8)values[6], (guint8)values[7]},
    };
    return TRUE;
}

/* The options of an interactive or repeated export: the last ones used,
 * or the defaults; the file's fade colour when the image has one and the
 * last choice needs one it lacks. */
static gboolean ask_export_options(GimpRunMode mode, gint32 image, PtxExportOptions* options) {
    PtxFacts facts;
    const gboolean has_facts = ptx_facts_find(image, &facts);
    const gboolean has_file_fade = has_facts && facts.has_fade;
    ptx_export_options_init(options, has_file_fade ? facts.fade : NULL);
    if (gimp_get_data_size(EXPORT_PROC) == sizeof *options) {
        gimp_get_data(EXPORT_PROC, options);
    }
    if (options->fade_source == PTX_FADE_FROM_FILE && !has_file_fade) {
        options->fade_source = PTX_FADE_MEASURED;
    }
    if (mode == GIMP_RUN_INTERACTIVE && !ptx_export_dialog(options, has_facts ? &facts : NULL)) {
        return FALSE;
    }
    gimp_set_data(EXPORT_PROC, options, sizeof *options);
    return TRUE;
}

typedef struct {
    GimpParam values[2];
    gint count;
} Results;

static void fail(Results* results, GimpPDBStatusType status, GError* error) {
    results->values[0].data.d_status = status;
    if (error) {
        results->values[1].type = GIMP_PDB_STRING;
        results->values[1].data.d_string = g_strdup(error->message);
        results->count = 2;
        g_error_free(error);
    }
}

static void run_load(gint count, const GimpParam* params, Results* results) {
    PtxLoadOptions options;
    GError* error = NULL;
    if (!read_load_options(count, params, &options, &error)) {
        fail(results, GIMP_PDB_CALLING_ERROR, error);
        return;
    }
    const gint32 image = ptx_load(params[1].data.d_string, &options, &error);
    if (image == -1) {
        fail(results, GIMP_PDB_EXECUTION_ERROR, error);
        return;
    }
    results->values[1].type = GIMP_PDB_IMAGE;
    results->values[1].data.d_image = image;
    results->count = 2;
}

static void run_export(gint count, const GimpParam* params, Results* results) {
    const GimpRunMode mode = params[0].data.d_int32;
    const gint32 image = params[1].data.d_int32;
    PtxExportOptions options;
    GError* error = NULL;
    if (mode == GIMP_RUN_NONINTERACTIVE) {
        if (!read_export_options(count, params, &options, &error)) {
            fail(results, GIMP_PDB_CALLING_ERROR, error);
            return;
        }
    } else if (!ask_export_options(mode, image, &options)) {
        fail(results, GIMP_PDB_CANCEL, NULL);
        return;
    }
    if (!ptx_export(params[3].data.d_string, image, &options, &error)) {
        fail(results, GIMP_PDB_EXECUTION_ERROR, error);
    }
}

static void run(const gchar* name, gint count, const GimpParam* params, gint* result_count,
                GimpParam** result_values) {
    static Results results;
    memset(&results, 0, sizeof results);
    results.values[0].type = GIMP_PDB_STATUS;
    results.values[0].data.d_status = GIMP_PDB_SUCCESS;
    results.count = 1;
    gegl_init(NULL, NULL);

    if (strcmp(name, LOAD_PROC) == 0) {
        run_load(count, params, &results);
    } else if (strcmp(name, EXPORT_PROC) == 0 && count >= 5) {
        run_export(count, params, &results);
    } else {
        fail(&results, GIMP_PDB_CALLING_ERROR, NULL);
    }
    *result_count = results.count;
    *result_values = results.values;
}

const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()
