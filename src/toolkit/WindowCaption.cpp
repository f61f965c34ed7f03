#include "toolkit/WindowCaption.h"

#include "toolkit/X11.h"

#include <QVariant>
#include <QWidget>

namespace {

// The caption last given before the window has its X window, written as it is made.
constexpr char PendingCaption[] = "kvadrixPendingCaption";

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

QString titleShownFor(const QString &caption) { return caption.isEmpty() ? QStringLiteral("\u200B") : caption; }

void setExactCaption(QWidget *window, const QString &caption)
{
    if (!x11Connection()) {
        window->setWindowTitle(titleShownFor(caption));
        return;
    }
    // Qt would replace an empty title by the application's name, so only non-empty
    // captions go through it; both properties are then written as they must read.
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    const bool waiting = window->property(PendingCaption).isValid();
    window->setProperty(PendingCaption, caption);
    if (waiting && window->internalWinId() == 0)
        return;
    whenX11WindowMade(window, [window](xcb_connection_t *connection, xcb_window_t id) {
        writeX11Caption(connection, id, window->property(PendingCaption).toString());
        window->setProperty(PendingCaption, QVariant());
    });
}
