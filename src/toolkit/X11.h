#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <initializer_list>
#include <vector>

class QByteArray;
class QWidget;

// The few X11 calls the program makes beside Qt's.

// Qt's connection to the X server; null on any other platform.
xcb_connection_t *x11Connection();

// The atom named `name`, interned on `connection`.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

// The atoms of all `names`, in their order, interned in one round trip; XCB_ATOM_NONE
// for any the server did not give.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t *connection, std::initializer_list<const char *> names);

// Replaces the window's 8-bit property `property` of type `type` by `bytes`.
void writeProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   const QByteArray &bytes);

// Runs `write` on the window's X window: at once when it exists, else as the toolkit
// makes it, before it is mapped (asking for it would make it there and then, ahead of
// the rest of the start-up). Nothing on other platforms.
void whenX11WindowMade(QWidget *window, std::function<void(xcb_connection_t *, xcb_window_t)> write);

// Names the desktop entry (its id: the file name without ".desktop") in the window's
// _KDE_NET_WM_DESKTOP_FILE, by which KWin ties a window to its entry on X11, as KDE's
// own programs carry it.
void tieToDesktopEntry(QWidget *window, const QByteArray &desktopId);
