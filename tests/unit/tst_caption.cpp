#include "toolkit/WindowCaption.h"
#include "toolkit/X11.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <cstdlib>

#include <dlfcn.h>

namespace {

std::atomic<int> internRequests = 0;

} // namespace

// Every atom the program interns comes through here on its way to the X library.
extern "C" xcb_intern_atom_cookie_t xcb_intern_atom(xcb_connection_t *connection, uint8_t onlyIfExists,
                                                    uint16_t length, const char *name)
{
    using Intern = xcb_intern_atom_cookie_t (*)(xcb_connection_t *, uint8_t, uint16_t, const char *);
    static const auto library = reinterpret_cast<Intern>(::dlsym(RTLD_NEXT, "xcb_intern_atom"));
    ++internRequests;
    return library(connection, onlyIfExists, length, name);
}

namespace {

QByteArray windowProperty(xcb_window_t window, const char *name)
{
    xcb_connection_t *connection = x11Connection();
    const xcb_atom_t atom = internAtom(connection, name);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

} // namespace

// The caption on a real X server, which the marquee changes every 300 ms for as long
// as the game runs.
class TestCaption : public QObject
{
    Q_OBJECT

private slots:
    void captionsCostNoRoundTrip();
};

// The atoms a caption needs are interned once, not at every change: each look-up is a
// round trip to the server, made while the window waits.
void TestCaption::captionsCostNoRoundTrip()
{
    QVERIFY(x11Connection());
    QWidget window;
    setExactCaption(&window, QStringLiteral("before the window"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto id = static_cast<xcb_window_t>(window.winId());
    QCOMPARE(windowProperty(id, "_NET_WM_NAME"), QByteArray("before the window"));
    internRequests = 0;
    for (int i = 0; i < 100; ++i)
        setExactCaption(&window, QStringLiteral("frame %1 \u00bb").arg(i));
    const int requests = internRequests;
    QCOMPARE(requests, 0);
    QCOMPARE(windowProperty(id, "_NET_WM_NAME"), QStringLiteral("frame 99 \u00bb").toUtf8());
    QCOMPARE(windowProperty(id, "WM_NAME"), QStringLiteral("frame 99 \u00bb").toLatin1());
    setExactCaption(&window, QString());
    QCOMPARE(windowProperty(id, "_NET_WM_NAME"), QByteArray());
    QCOMPARE(windowProperty(id, "WM_NAME"), QByteArray());
}

QTEST_MAIN(TestCaption)
#include "tst_caption.moc"
