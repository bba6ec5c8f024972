/* The plug-in's one error domain: every failure it reports carries the text
 * libtexmill gave (the words texmill-cli prints for the same file) or, for
 * what only the plug-in checks, a sentence of its own. */
#ifndef PTX_ERROR_H
#define PTX_ERROR_H

#include <glib.h>

#define PTX_ERROR (g_quark_from_static_string("texmill-ptx-error"))

#endif
