#include "toolkit/WindowCaption.h"

#include "toolkit/X11.h"

#include <QList>
#include <QVariant>
#include <QWidget>

namespace {

// The caption last given before the window has its X window, written as it is made.
constexpr char PendingCaption[] = "kvadrixPendingCaption";
// _NET_WM_NAME and its type UTF8_STRING, interned once a window, at its first
// caption, in one round trip: the marquee writes a caption every 300 ms.
constexpr char CaptionAtoms[] = "kvadrixCaptionAtoms";

void writeX11Caption(QWidget *window, xcb_connection_t *connection, xcb_window_t id, const QString &caption)
{
    QList<uint> atoms = window->property(CaptionAtoms).value<QList<uint>>();
    if (atoms.isEmpty()) {
        for (const xcb_atom_t atom : internAtoms(connection, {"_NET_WM_NAME", "UTF8_STRING"}))
            atoms.append(atom);
        window->setProperty(CaptionAtoms, QVariant::fromValue(atoms));
    }
    writeProperty(connection, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, caption.toLatin1());
    writeProperty(connection, id, atoms[0], atoms[1], caption.toUtf8());
    xcb_flush(connection);
}

} // namespace

QString titleShownFor(const QString &caption) { return caption.isEmpty() ? QStringLiteral("\u200B") : caption; }

void setExactCaption(QWidget *window, const QString &caption)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection) {
        window->setWindowTitle(titleShownFor(caption));
        return;
    }
    // Both properties are written here as they must read, and the toolkit is left out:
    // it would write the application's name for an empty caption, and each title
    // given to it goes through the X library's text conversion, which keeps a little
    // memory at every change of a caption that changes every 300 ms.
    if (window->internalWinId() != 0) {
        writeX11Caption(window, connection, static_cast<xcb_window_t>(window->internalWinId()), caption);
        return;
    }
    const bool waiting = window->property(PendingCaption).isValid();
    window->setProperty(PendingCaption, caption);
    if (waiting)
        return;
    whenX11WindowMade(window, [window](xcb_connection_t *made, xcb_window_t id) {
        writeX11Caption(window, made, id, window->property(PendingCaption).toString());
        window->setProperty(PendingCaption, QVariant());
    });
}
