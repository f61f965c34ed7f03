#include "toolkit/WindowCaption.h"

#include "toolkit/X11.h"

#include <QEvent>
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

// A caption given before the window has its X window. Asking for the X window would
// make it there and then, ahead of the rest of the start-up, so the caption is written
// when the toolkit makes the window, before the window is mapped.
class PendingCaption : public QObject
{
public:
    explicit PendingCaption(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

    QString caption;

    static PendingCaption *of(QWidget *window)
    {
        for (QObject *child : window->children())
            if (auto *pending = dynamic_cast<PendingCaption *>(child))
                return pending;
        return nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::WinIdChange && window_->internalWinId() != 0) {
            window_->removeEventFilter(this);
            if (xcb_connection_t *connection = x11Connection())
                writeX11Caption(connection, static_cast<xcb_window_t>(window_->internalWinId()), caption);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *window_;
};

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
    if (window->internalWinId() != 0) {
        writeX11Caption(connection, static_cast<xcb_window_t>(window->internalWinId()), caption);
        return;
    }
    PendingCaption *pending = PendingCaption::of(window);
    if (!pending)
        pending = new PendingCaption(window);
    pending->caption = caption;
}
