/*
 * Finds atoms, writes window properties and puts off such writes until a widget has its native
 * window. whenX11WindowMade() either calls back at once or leaves a watch on the widget, and
 * tieToDesktopEntry() goes through it. Property writes are only queued, so the caller flushes.
 */
#include "toolkit/X11.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <utility>

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name) { return internAtoms(connection, {name}).front(); }

std::vector<xcb_atom_t> internAtoms(xcb_connection_t *connection, std::initializer_list<const char *> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // Every request goes out before the first reply is awaited; the 0 has the server create an
    // atom that does not exist yet.
    for (const char *name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        // A failed lookup still takes its place, so atoms[1] stays the answer to the second name.
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
        std::free(reply);
    }
    return atoms;
}

void writeProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   const QByteArray &bytes)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<uint32_t>(bytes.size()), bytes.constData());
}

namespace {

// Works once, then deletes itself; as a child of the window it also goes when the window does,
// even if no X window was ever made.
class WindowMadeWatch : public QObject
{
public:
    WindowMadeWatch(QWidget *window, std::function<void(xcb_connection_t *, xcb_window_t)> write)
        : QObject(window), window_(window), write_(std::move(write))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The id also changes to 0 when the native window is destroyed, which must not trigger the
        // write.
        if (watched == window_ && event->type() == QEvent::WinIdChange && window_->internalWinId() != 0) {
            // Removed before the write, so that events it causes cannot run it twice; deletion
            // waits because this filter is still executing.
            window_->removeEventFilter(this);
            write_(x11Connection(), static_cast<xcb_window_t>(window_->internalWinId()));
            deleteLater();
        }
        return false;
    }

private:
    QWidget *window_;
    std::function<void(xcb_connection_t *, xcb_window_t)> write_;
};

} // namespace

void whenX11WindowMade(QWidget *window, std::function<void(xcb_connection_t *, xcb_window_t)> write)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    if (window->internalWinId() != 0)
        write(connection, static_cast<xcb_window_t>(window->internalWinId()));
    else
        new WindowMadeWatch(window, std::move(write));
}

void tieToDesktopEntry(QWidget *window, const QByteArray &desktopId)
{
    // The id is captured by value, as the callback may run long after this function has returned.
    whenX11WindowMade(window, [desktopId](xcb_connection_t *connection, xcb_window_t id) {
        const std::vector<xcb_atom_t> atoms = internAtoms(connection, {"_KDE_NET_WM_DESKTOP_FILE", "UTF8_STRING"});
        writeProperty(connection, id, atoms[0], atoms[1], desktopId);
        xcb_flush(connection);
    });
}
