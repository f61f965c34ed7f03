#include "toolkit/WindowCaption.h"

#include "toolkit/X11.h"

#include <QWidget>


namespace {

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
    xcb_connection_t *connection = x11Connection();
    if (!connection) {
        window->setWindowTitle(caption);
        return;
    }
    // Qt would replace an empty title by the application's name, so only non-empty
    // captions go through it; both properties are then written as they must read.
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    writeX11Caption(connection, static_cast<xcb_window_t>(window->winId()), caption);
}
