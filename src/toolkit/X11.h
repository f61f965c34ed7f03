#pragma once

#include <xcb/xcb.h>

// The few X11 calls the program makes beside Qt's.

// Qt's connection to the X server; null on any other platform.
xcb_connection_t *x11Connection();

// The atom named `name`, interned on `connection`.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);
