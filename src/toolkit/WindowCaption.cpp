#include "toolkit/WindowCaption.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

void writeX11Caption(xcb_connection_t *connection, xcb_window_t window, const QString &caption)
{
    const QByteArray latin1 = caption.toLatin1();
    const QByteArray utf8 = caption.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(latin1.size()), latin1.constData());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_NAME"),
                        internAtom(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(utf8.size()),
                        utf8.constData());
    xcb_flush(connection);
}

} // namespace

void setExactCaption(QWidget *window, const QString &caption)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        window->setWindowTitle(caption);
        return;
    }
    // Qt would replace an empty title by the application's name, so only non-empty
    // captions go through it; both properties are then written as they must read.
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    writeX11Caption(x11->connection(), static_cast<xcb_window_t>(window->winId()), caption);
}
