/* The export dialog: three frames, one per choice (compression, mip levels,
 * fade colour), each a column of radio buttons built from a table of rows.
 * What does not apply is greyed out rather than hidden, so the dialog keeps
 * its shape: quality for uncompressed output, the level count when the
 * levels come from layers, the colour button unless the fade is typed, and
 * the file's fade colour when the image did not come from a PTX file with
 * one. */
#include "ptx-export-dialog.h"

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

/* Names the program for gimp_ui_init and the role of the export window, so both calls get the same
   string. */
#define PLUG_IN_ROLE "file-ptx"

/* One radio button as data. A row is read only while add_choice runs, since the button keeps the
   value itself and GTK copies the label; that is why add_fade can build its rows as locals. */
typedef struct {
    const gchar* label;
    gint value;
} Choice;

static const Choice encodings[] = {
    {"_Uncompressed", TEXMILL_ENCODING_UNCOMPRESSED},
    {"DXT_1 (no alpha)", TEXMILL_ENCODING_DXT1},
    {"DXT_5", TEXMILL_ENCODING_DXT5},
};

static const Choice level_sources[] = {
    {"_Made from the image", PTX_LEVELS_MADE},
    {"Taken from the _visible layers (each half the one before)", PTX_LEVELS_FROM_LAYERS},
};

/* What the signal handlers share. It lives on the stack of ptx_export_dialog, and `options` is the
   caller's struct, which the handlers write directly; the widgets are filled in by the add_
   functions and must all exist before update_sensitivity first runs. */
typedef struct {
    PtxExportOptions* options;
    /* The label-and-widget lines greyed out together. */
    GtkWidget* quality_line;
    GtkWidget* levels_line;
    GtkWidget* typed_colour;
} Dialog;

/* Derives all three states from the options afresh, so it can run after any change in any order. A
   greyed control keeps its value: going from DXT5 to uncompressed and back finds the same quality. */
static void update_sensitivity(Dialog* dialog) {
    const PtxExportOptions* options = dialog->options;
    gtk_widget_set_sensitive(dialog->quality_line,
                             options->encoding != TEXMILL_ENCODING_UNCOMPRESSED);
    gtk_widget_set_sensitive(dialog->levels_line, options->level_source == PTX_LEVELS_MADE);
    gtk_widget_set_sensitive(dialog->typed_colour, options->fade_source == PTX_FADE_TYPED);
}

/* Each radio button keeps its value and the option it sets. */
static void on_choice(GtkToggleButton* button, Dialog* dialog) {
    /* A switch within a group emits "toggled" twice, once for the button released and once for the
       one pressed. Only the pressed one may store its value, or the old choice could overwrite the
       new. */
    if (!gtk_toggle_button_get_active(button)) {
        return;
    }
    gint* option = g_object_get_data(G_OBJECT(button), "ptx-option");
    *option = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "ptx-value"));
    update_sensitivity(dialog);
}

/* Adds one button to the group that `group` points to and moves that pointer on to the grown list;
   it must start as NULL for each new set of choices. `option` is written on later clicks, so it
   has to outlive the window. */
static GtkWidget* add_choice(GtkWidget* box, GSList** group, const Choice* choice, gint* option,
                             Dialog* dialog) {
    GtkWidget* button = gtk_radio_button_new_with_mnemonic(*group, choice->label);
    *group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(button));
    g_object_set_data(G_OBJECT(button), "ptx-option", option);
    g_object_set_data(G_OBJECT(button), "ptx-value", GINT_TO_POINTER(choice->value));
    /* Done before the handler is connected, so this button's own preselection stores nothing. An
       earlier button it releases does reach on_choice, but returns there as inactive, which
       matters because some widgets of the Dialog do not exist yet. */
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), *option == choice->value);
    g_signal_connect(button, "toggled", G_CALLBACK(on_choice), dialog);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    return button;
}

static GtkWidget* add_frame(GtkWidget* content, const gchar* title) {
    GtkWidget* frame = gimp_frame_new(title);
    gtk_box_pack_start(GTK_BOX(content), frame, FALSE, FALSE, 0);
    GtkWidget* box = gtk_vbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(frame), box);
    return box;
}

/* A label and its widget on one line under the radio buttons, indented to
 * their labels; returns the line. */
static GtkWidget* add_setting(GtkWidget* box, const gchar* label_text, GtkWidget* widget) {
    GtkWidget* indent = gtk_alignment_new(0.0f, 0.5f, 0.0f, 0.0f);
    gtk_alignment_set_padding(GTK_ALIGNMENT(indent), 2, 0, 22, 0);
    gtk_box_pack_start(GTK_BOX(box), indent, FALSE, FALSE, 0);
    GtkWidget* line = gtk_hbox_new(FALSE, 6);
    gtk_container_add(GTK_CONTAINER(indent), line);
    GtkWidget* label = gtk_label_new_with_mnemonic(label_text);
    /* Lets the underlined letter in the label move the focus to the widget beside it. */
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), widget);
    gtk_box_pack_start(GTK_BOX(line), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(line), widget, FALSE, FALSE, 0);
    return line;
}

static void add_compression(GtkWidget* content, Dialog* dialog) {
    GtkWidget* box = add_frame(content, "Compression");
    GSList* group = NULL;
    for (gsize i = 0; i < G_N_ELEMENTS(encodings); ++i) {
        /* The cast lets on_choice store every kind of choice through one pointer type; it holds
           only while the enumeration is as wide as a gint. The same goes for the level and fade
           sources. */
        add_choice(box, &group, &encodings[i], (gint*)&dialog->options->encoding, dialog);
    }
    /* Each label is paired with its value, so the order shown (fast, normal, best) is free to
       differ from the numeric order, where normal is 0 and fast is 1. */
    GtkWidget* quality =
        gimp_int_combo_box_new("Fast", TEXMILL_QUALITY_FAST, "Normal", TEXMILL_QUALITY_NORMAL,
                               "Best", TEXMILL_QUALITY_BEST, NULL);
    /* Selects the current quality and uses the combo box's own getter as the handler: on each
       change it writes the active value straight into the option. */
    gimp_int_combo_box_connect(GIMP_INT_COMBO_BOX(quality), dialog->options->quality,
                               G_CALLBACK(gimp_int_combo_box_get_active),
                               &dialog->options->quality);
    dialog->quality_line = add_setting(box, "_Quality:", quality);
}

static void on_levels(GtkSpinButton* spin, Dialog* dialog) {
    dialog->options->mip_levels = gtk_spin_button_get_value_as_int(spin);
}

static void add_levels(GtkWidget* content, Dialog* dialog) {
    GtkWidget* box = add_frame(content, "Mip levels");
    GSList* group = NULL;
    for (gsize i = 0; i < G_N_ELEMENTS(level_sources); ++i) {
        add_choice(box, &group, &level_sources[i], (gint*)&dialog->options->level_source, dialog);
    }
    /* 2048 is the largest side a PTX file takes: twelve levels at most. */
    GtkWidget* levels = gtk_spin_button_new_with_range(0, 12, 1);
    /* Set before the handler is connected, so filling in the start value does not write back to
       the options. */
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(levels), dialog->options->mip_levels);
    g_signal_connect(levels, "value-changed", G_CALLBACK(on_levels), dialog);
    dialog->levels_line = add_setting(box, "_Levels made (0 for the whole chain):", levels);
}

static GtkWidget* colour_swatch(const guint8 fade[3]) {
    GimpRGB colour;
    gimp_rgb_set_uchar(&colour, fade[0], fade[1], fade[2]);
    GtkWidget* swatch = gimp_color_area_new(&colour, GIMP_COLOR_AREA_FLAT, 0);
    gtk_widget_set_size_request(swatch, 32, 16);
    return swatch;
}

/* Builds its three rows by hand instead of looping over a table, because the first label depends
   on the facts and two of the rows carry a colour beside the button. */
static void add_fade(GtkWidget* content, const PtxFacts* facts, Dialog* dialog) {
    GtkWidget* box = add_frame(content, "Fade colour");
    const gboolean has_file_fade = facts && facts->has_fade;
    gint* source = (gint*)&dialog->options->fade_source;
    GSList* group = NULL;

    /* Both branches allocate, so the one g_free below fits either. With a stored fade of 10, 20,
       30 the label ends in "10, 20, 30". */
    gchar* file_label = has_file_fade
                            ? g_strdup_printf("_Written in the file: %u, %u, %u", facts->fade[0],
                                              facts->fade[1], facts->fade[2])
                            : g_strdup("_Written in the file (the image did not come from one)");
    const Choice from_file = {file_label, PTX_FADE_FROM_FILE};
    GtkWidget* file_line = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), file_line, FALSE, FALSE, 0);
    GtkWidget* file_button = add_choice(file_line, &group, &from_file, source, dialog);
    if (has_file_fade) {
        gtk_box_pack_start(GTK_BOX(file_line), colour_swatch(facts->fade), FALSE, FALSE, 0);
    }
    /* Set once and left out of update_sensitivity, since the facts do not change while the dialog
       is open. The caller, ask_export_options, has already turned a file choice without a file
       colour into the measured one, so the greyed button is not the selected one. */
    gtk_widget_set_sensitive(file_button, has_file_fade);
    g_free(file_label);

    const Choice measured = {"_Measured from the picture (its average colour)", PTX_FADE_MEASURED};
    add_choice(box, &group, &measured, source, dialog);

    const Choice typed = {"_Typed:", PTX_FADE_TYPED};
    GtkWidget* typed_line = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), typed_line, FALSE, FALSE, 0);
    add_choice(typed_line, &group, &typed, source, dialog);
    GimpRGB colour;
    gimp_rgb_set_uchar(&colour, dialog->options->fade[0], dialog->options->fade[1],
                       dialog->options->fade[2]);
    /* Has no handler: the colour stays in the button until ptx_export_dialog reads it after OK. */
    dialog->typed_colour =
        gimp_color_button_new("Fade colour", 48, 16, &colour, GIMP_COLOR_AREA_FLAT);
    gtk_box_pack_start(GTK_BOX(typed_line), dialog->typed_colour, FALSE, FALSE, 0);
}

/* Radio buttons, quality and level count change `options` at once, even if the user then cancels.
   A caller must therefore drop the struct on FALSE, as ask_export_options does by returning before
   it stores the choices for the next run. */
gboolean ptx_export_dialog(PtxExportOptions* options, const PtxFacts* facts) {
    /* Initialises GTK, so it has to come before the first widget is made. */
    gimp_ui_init(PLUG_IN_ROLE, FALSE);
    GtkWidget* window = gimp_export_dialog_new("PTX", PLUG_IN_ROLE, NULL);
    GtkWidget* content = gtk_vbox_new(FALSE, 12);
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_pack_start(GTK_BOX(gimp_export_dialog_get_content_area(window)), content, TRUE, TRUE,
                       0);

    Dialog dialog = {.options = options};
    add_compression(content, &dialog);
    add_levels(content, &dialog);
    add_fade(content, facts, &dialog);
    /* The handlers stored nothing while the widgets were built, so the starting state is set here,
       once all three exist. */
    update_sensitivity(&dialog);
    gtk_widget_show_all(window);

    const gboolean accepted = gimp_dialog_run(GIMP_DIALOG(window)) == GTK_RESPONSE_OK;
    /* Read whatever the fade source is, so a colour picked earlier is kept with the other choices
       and fills the button again next time. It must happen before the window, and the button with
       it, is destroyed. */
    if (accepted) {
        GimpRGB colour;
        gimp_color_button_get_color(GIMP_COLOR_BUTTON(dialog.typed_colour), &colour);
        gimp_rgb_get_uchar(&colour, &options->fade[0], &options->fade[1], &options->fade[2]);
    }
    /* Also ends the signal connections that point to the local `dialog`, which is gone once this
       function returns. */
    gtk_widget_destroy(window);
    return accepted;
}
