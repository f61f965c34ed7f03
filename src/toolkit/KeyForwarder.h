#pragma once

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>

class QDBusPendingCallWatcher;
class QKeyEvent;

// How a key from the window system reaches the window it was meant for while a
// screen reader runs. Every key is reported to the screen reader (its key echo, its
// commands, its learn mode); what differs is whether the key waits for its answer.
enum class KeyRoute : std::uint8_t {
    // A key of the game's own, in the main window or an open menu: delivered at once,
    // ahead of any key still waiting.
    AtOnce,
    // A key the reader never takes, in a dialog: delivered as soon as every key before
    // it has gone, so that a typed path and its Return keep their order.
    InTurn,
    // A key the reader may take for itself (the keypad's review keys, anything with
    // the reader's modifier held, and everything without a use in the game): delivered
    // only if the reader lets it pass, in order.
    AskReader,
};

// What the keyboard's focus stands on when a key arrives, as far as routing goes.
enum class KeyPlace : std::uint8_t { MainWindow, Menu, Dialog };

// The route of `key` arriving at `place`; `readerModifierHeld` while Insert or Caps
// Lock, the reader's modifier, is down.
KeyRoute routeOf(const QKeyEvent &key, KeyPlace place, bool readerModifierHeld);

// Reports keys to the accessibility registry on `bus` and delivers each to its
// receiver, as a copy the toolkit's own forwarding leaves alone, when its route
// allows: every answer is paired with its own key, whatever order the answers come
// in. The registry waits for the screen reader, which answers only between the
// utterances it works on; the registry itself gives up on a reader after three
// seconds. A key whose answer has not come after `patience` (a registry that hangs)
// is dropped, as the reader may have had it, and until the registry answers again
// no key waits for it, so the keyboard is never lost for good.
class KeyForwarder : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultPatience{5000};

    KeyForwarder(const QDBusConnection &bus, std::chrono::milliseconds patience, QObject *parent = nullptr);
    ~KeyForwarder() override;

    // Reports `key` and delivers it to `receiver` now or later; true when it was
    // delivered now and accepted there.
    bool forward(QObject *receiver, const QKeyEvent &key, KeyRoute route);

private:
    struct Held;

    std::uint64_t report(const QKeyEvent &key);
    void answered(std::uint64_t serial, QDBusPendingCallWatcher *call);
    void deliverReady();

    QDBusConnection bus_;
    std::chrono::milliseconds patience_;
    std::deque<Held> held_;
    std::uint64_t nextSerial_ = 0;
    bool registryHung_ = false;
};

// The application, its keys forwarded by a KeyForwarder while the accessibility bus
// is in use (in place of the toolkit's own forwarding, which holds every key for the
// answer, gives up after 100 ms and then hands the reader's keys to the game); with
// no accessibility bus, nothing changes.
class KeyForwardingApplication : public QApplication
{
    Q_OBJECT

public:
    KeyForwardingApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    ~KeyForwardingApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void connectToRegistry();
    void registryFound(const QString &address);
    KeyPlace focusPlace() const;

    std::unique_ptr<KeyForwarder> forwarder_;
    bool lookingForRegistry_ = false;
    int readerModifiersHeld_ = 0;
};
