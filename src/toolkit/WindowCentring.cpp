#include "toolkit/WindowCentring.h"

#include "board/Centring.h"
#include "toolkit/X11.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// A manager that keeps moving the window elsewhere is not fought for ever.
constexpr int MaxCorrections = 10;

xcb_window_t rootOf(xcb_connection_t *connection) { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }

} // namespace

WindowCentring::WindowCentring(QWidget *window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
    if (xcb_connection_t *connection = x11Connection()) {
        frameExtentsAtom_ = internAtom(connection, "_NET_FRAME_EXTENTS");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

WindowCentring::~WindowCentring()
{
    if (frameExtentsAtom_ != 0)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WindowCentring::centre()
{
    settling_ = true;
    corrections_ = 0;
    place(frameExtents());
    settle(); // ends the watch at once when the window already stands framed and centred
}

// The client area's place: the rule puts the frame's corner, and the frame's left and
// top edges come before the client.
QPoint WindowCentring::target(const QMargins &frame) const
{
    const QRect screen = window_->screen()->geometry();
    const QSize outer = window_->size().grownBy(frame);
    return QPoint(screen.left() + centredEdgePixels(screen.width(), outer.width()) + frame.left(),
                  screen.top() + centredEdgePixels(screen.height(), outer.height()) + frame.top());
}

// On X the client itself is placed, which needs no knowledge of the frame on Qt's
// part; elsewhere the window is moved by its frame's corner, as Qt knows the frame.
bool WindowCentring::isPlaced(const QMargins &frame) const
{
    if (onX11())
        return window_->windowHandle()->position() == target(frame);
    return window_->pos() == target(frame) - QPoint(frame.left(), frame.top());
}

void WindowCentring::place(const QMargins &frame)
{
    if (onX11())
        window_->windowHandle()->setPosition(target(frame));
    else
        window_->move(target(frame) - QPoint(frame.left(), frame.top()));
}

bool WindowCentring::onX11() const { return frameExtentsAtom_ != 0 && window_->testAttribute(Qt::WA_WState_Created); }

void WindowCentring::settle()
{
    if (!settling_ || !window_->testAttribute(Qt::WA_WState_Created))
        return;
    const QMargins frame = frameExtents();
    if (frame.isNull() && managerRuns())
        return; // the manager has yet to frame the window; its extents will come
    if (!isPlaced(frame) && corrections_ < MaxCorrections) {
        ++corrections_;
        place(frame);
    } else if (mapped_) {
        settling_ = false;
    }
}

bool WindowCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show) {
            settling_ = true;
            corrections_ = 0;
            mapped_ = frameExtentsAtom_ == 0; // away from X, showing is all there is
            requestFrameExtents();
            settle();
        } else if (event->type() == QEvent::Move)
            settle();
        else if (event->type() == QEvent::Hide)
            mapped_ = false;
    }
    return false;
}

bool WindowCentring::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !window_->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const auto ours = static_cast<xcb_window_t>(window_->winId());
    bool news = false;
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        news = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == ours;
        mapped_ = mapped_ || news;
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        news = property->window == ours && property->atom == frameExtentsAtom_;
        break;
    }
    default:
        break;
    }
    // Once Qt has taken in the event itself, so that the window's geometry is current.
    if (news)
        QMetaObject::invokeMethod(this, &WindowCentring::settle, Qt::QueuedConnection);
    return false;
}

// The frame the manager has put or will put around the window, in device-independent
// pixels; empty before it says. On X it is read from the manager's property itself:
// Qt's own figure can lag behind it.
QMargins WindowCentring::frameExtents() const
{
    if (!window_->testAttribute(Qt::WA_WState_Created))
        return {};
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return window_->windowHandle()->frameMargins(); // another platform's own word
    const auto cookie = xcb_get_property(connection, 0, static_cast<xcb_window_t>(window_->winId()), frameExtentsAtom_,
                                         XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    QMargins frame;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto *value = static_cast<const quint32 *>(xcb_get_property_value(reply));
        const double ratio = window_->devicePixelRatioF();
        // left, right, top, bottom
        frame = QMargins(qRound(value[0] / ratio), qRound(value[2] / ratio), qRound(value[1] / ratio),
                         qRound(value[3] / ratio));
    }
    std::free(reply);
    return frame;
}

bool WindowCentring::managerRuns() const
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto cookie = xcb_get_property(connection, 0, rootOf(connection), check, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool runs = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return runs;
}

// Asks the manager, before the window is mapped, for the frame it will get, so that
// the first placement can already count it.
void WindowCentring::requestFrameExtents() const
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = static_cast<xcb_window_t>(window_->winId());
    request.type = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(connection);
}
