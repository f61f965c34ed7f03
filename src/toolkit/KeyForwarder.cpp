/*
 * Reports keys from the window system to the accessibility registry over D-Bus and delivers copies
 * of them to their window, at once, in turn or after the screen reader's answer. notify() picks
 * out a key, routeOf() chooses its route from the key and the focus, and forward() reports it and
 * either sends it or queues it in held_. Answers come in through answered(), which finds a waiting
 * key by its serial and settles its fate; deliverReady() then empties the front of the queue.
 * Until a registry connection exists, keys go through QApplication unchanged.
 */
#include "toolkit/KeyForwarder.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <array>

namespace {

// The modifier keys alone, which the menu bar watches (Alt lets it take the keyboard).
constexpr std::array ModifierKeys = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr};
// What a player presses in the board, the menus and the dialogs, without Ctrl, Alt or Meta.
constexpr std::array GameKeys = {Qt::Key_Up,     Qt::Key_Down,  Qt::Key_Left,  Qt::Key_Right, Qt::Key_Escape,
                                 Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_F10};
// Counted as the game's own in a dialog alone; in the main window or a menu, Tab is left to the
// reader.
constexpr std::array DialogKeys = {Qt::Key_Tab, Qt::Key_Backtab};

template <typename Keys> bool contains(const Keys &keys, int key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isReaderModifier(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Insert || key.key() == Qt::Key_CapsLock;
}

// The names the registry and the screen reader know keys by where the text says
// nothing, on the main keys and on the keypad.
struct KeyName {
    int key;
    const char *name;
    const char *keypadName;
};
constexpr std::array KeyNames = {
    KeyName{Qt::Key_Tab, "Tab", "Tab"},
    KeyName{Qt::Key_Backtab, "Backtab", "Backtab"},
    KeyName{Qt::Key_Control, "Control_L", "Control_L"},
    KeyName{Qt::Key_Left, "Left", "KP_Left"},
    KeyName{Qt::Key_Right, "Right", "KP_Right"},
    KeyName{Qt::Key_Up, "Up", "KP_Up"},
    KeyName{Qt::Key_Down, "Down", "KP_Down"},
    KeyName{Qt::Key_Return, "Return", "Return"},
    KeyName{Qt::Key_Enter, "Return", "Return"},
    KeyName{Qt::Key_Backspace, "BackSpace", "BackSpace"},
    KeyName{Qt::Key_Delete, "Delete", "Delete"},
    KeyName{Qt::Key_PageUp, "Page_Up", "KP_Page_Up"},
    KeyName{Qt::Key_PageDown, "Page_Down", "KP_Page_Down"},
    KeyName{Qt::Key_Home, "Home", "KP_Home"},
    KeyName{Qt::Key_End, "End", "KP_End"},
    KeyName{Qt::Key_Clear, nullptr, "KP_Begin"},
    KeyName{Qt::Key_Escape, "Escape", "Escape"},
    KeyName{Qt::Key_Space, "space", "space"},
    KeyName{Qt::Key_CapsLock, "Caps_Lock", "Caps_Lock"},
    KeyName{Qt::Key_NumLock, "Num_Lock", "Num_Lock"},
    KeyName{Qt::Key_Insert, "Insert", "Insert"},
};

// The table goes before the text, since Return and Space do have a text but are known by name. A
// null name, as for Clear off the keypad, falls back to the text.
QString eventString(const QKeyEvent &key)
{
    const auto *named = std::find_if(KeyNames.begin(), KeyNames.end(), [&](const KeyName &n) { return n.key == key.key(); });
    const char *name = named == KeyNames.end()                      ? nullptr
                       : (key.modifiers() & Qt::KeypadModifier) ? named->keypadName
                                                                    : named->name;
    return name ? QString::fromLatin1(name) : key.text();
}

// The registry's modifier bits for what the toolkit calls modifiers; a modifier key
// does not count itself as held.
struct HeldModifier {
    Qt::KeyboardModifier modifier;
    int key;
    int bit;
};
constexpr std::array HeldModifiers = {HeldModifier{Qt::ShiftModifier, Qt::Key_Shift, 0},
                                      HeldModifier{Qt::ControlModifier, Qt::Key_Control, 2},
                                      HeldModifier{Qt::AltModifier, Qt::Key_Alt, 3},
                                      HeldModifier{Qt::MetaModifier, Qt::Key_Meta, 4}};

// Builds the mask bit by bit: Ctrl and Alt held with a letter give 4 + 8 = 12, and Shift with
// Shift Lock on gives 1 + 2 = 3.
int registryModifiers(const QKeyEvent &key)
{
    // Shift Lock, bit 1, is X11's Lock mask, which the toolkit leaves out of its own.
    constexpr quint32 X11LockMask = 2;
    int modifiers = (key.nativeModifiers() & X11LockMask) ? 1 << 1 : 0;
    for (const HeldModifier &held : HeldModifiers)
        if ((key.modifiers() & held.modifier) && key.key() != held.key)
            modifiers |= 1 << held.bit;
    return modifiers;
}

// The registry's DeviceEvent: type, id (the key symbol), hardware code, modifiers,
// timestamp, event string, whether that string is the key's text.
QDBusMessage keystrokeMessage(const QKeyEvent &key)
{
    QDBusArgument event;
    const QString string = eventString(key);
    event.beginStructure();
    // The C++ types written here fix the D-Bus signature, (uiiiisb), so the casts and the order
    // must stay as they are.
    event << uint(key.type() == QEvent::KeyPress ? 0 : 1) << int(key.nativeVirtualKey()) << int(key.nativeScanCode())
          << registryModifiers(key) << int(QDateTime::currentMSecsSinceEpoch()) << string << !string.isEmpty();
    event.endStructure();
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
        QStringLiteral("org.a11y.atspi.DeviceEventController"), QStringLiteral("NotifyListenersSync"));
    message << QVariant::fromValue(event);
    return message;
}

// The same key as one the program sends itself, which the toolkit's own forwarding
// to the registry passes by.
std::unique_ptr<QKeyEvent> copyOf(const QKeyEvent &key)
{
    // An event built here is not spontaneous, so notify() below passes it straight on instead of
    // reporting it a second time. It is on the heap because it may have to outlive the original in
    // the queue.
    auto copy = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                            key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                            key.isAutoRepeat(), key.count(), key.device());
    copy->setTimestamp(key.timestamp());
    return copy;
}

} // namespace

KeyRoute routeOf(const QKeyEvent &key, KeyPlace place, bool readerModifierHeld)
{
    // Comes before the game's keys, so the keypad's Enter and arrows go to the reader although
    // their codes are in GameKeys.
    if (readerModifierHeld || isReaderModifier(key) || (key.modifiers() & Qt::KeypadModifier))
        return KeyRoute::AskReader;
    // Shift is left out on purpose: Shift with an arrow is still the game's key.
    const Qt::KeyboardModifiers chord = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool letter = key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z;
    // Alt+F is the game's anywhere, a plain F only in an open menu, and Ctrl+F nowhere. The
    // modifier keys count whatever else is held.
    const bool gamesKey = contains(ModifierKeys, key.key()) || (!chord && contains(GameKeys, key.key())) ||
                          (chord == Qt::AltModifier && letter) || // a menu's mnemonic
                          (!chord && letter && place == KeyPlace::Menu) ||
                          (!chord && place == KeyPlace::Dialog && contains(DialogKeys, key.key()));
    if (!gamesKey)
        return KeyRoute::AskReader;
    return place == KeyPlace::Dialog ? KeyRoute::InTurn : KeyRoute::AtOnce;
}

// A key in the queue. Its receiver may be destroyed while it waits, hence the QPointer; a key
// marked Drop keeps its place until it reaches the front.
struct KeyForwarder::Held {
    enum class Fate : std::uint8_t { Waiting, Deliver, Drop };

    std::uint64_t serial;
    QPointer<QObject> receiver;
    std::unique_ptr<QKeyEvent> key;
    Fate fate;
};

KeyForwarder::KeyForwarder(const QDBusConnection &bus, std::chrono::milliseconds patience, QObject *parent)
    : QObject(parent), bus_(bus), patience_(patience)
{
}

// Defined here because held_ needs the complete Held to destroy its elements.
KeyForwarder::~KeyForwarder() = default;

bool KeyForwarder::forward(QObject *receiver, const QKeyEvent &key, KeyRoute route)
{
    // Reported before the route is looked at, so the reader hears of keys that do not wait for it
    // as well.
    const std::uint64_t serial = report(key);
    // While the registry hangs, a new key no longer waits for an answer of its own, only for the
    // keys already queued.
    if (route == KeyRoute::AskReader && registryHung_)
        route = KeyRoute::InTurn;
    if (route == KeyRoute::AtOnce || (route == KeyRoute::InTurn && held_.empty())) {
        const std::unique_ptr<QKeyEvent> copy = copyOf(key);
        QCoreApplication::sendEvent(receiver, copy.get());
        return copy->isAccepted();
    }
    // An InTurn key is queued with its fate settled: Return typed behind a waiting letter goes out
    // as soon as the letter's answer is in.
    held_.push_back(
        {serial, receiver, copyOf(key), route == KeyRoute::InTurn ? Held::Fate::Deliver : Held::Fate::Waiting});
    return true;
}

std::uint64_t KeyForwarder::report(const QKeyEvent &key)
{
    const std::uint64_t serial = nextSerial_++;
    // `patience_` is the call's timeout, so a silent registry still leads to answered(), with an
    // error. As a child of the forwarder, the watcher ends with it and no answer reaches a
    // destroyed object.
    auto *call = new QDBusPendingCallWatcher(bus_.asyncCall(keystrokeMessage(key), int(patience_.count())), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, serial, call] { answered(serial, call); });
    return serial;
}

void KeyForwarder::answered(std::uint64_t serial, QDBusPendingCallWatcher *call)
{
    // Deleted later, as this runs inside the watcher's own signal.
    call->deleteLater();
    const QDBusPendingReply<bool> reply = *call;
    const bool timedOut = reply.isError() && reply.error().type() == QDBusError::NoReply;
    // One timeout marks the registry as hung and one proper answer clears that; other errors leave
    // the mark as it was.
    if (!reply.isError() || timedOut)
        registryHung_ = timedOut;
    // Keys sent at once are not in the queue, and InTurn keys are not waiting: for both, the
    // answer serves only the mark above.
    const auto key = std::find_if(held_.begin(), held_.end(), [&](const Held &h) { return h.serial == serial; });
    if (key == held_.end() || key->fate != Held::Fate::Waiting)
        return;
    // With no registry at all (an error other than silence) no reader can want the key.
    const bool taken = reply.isError() ? timedOut : reply.value();
    key->fate = taken ? Held::Fate::Drop : Held::Fate::Deliver;
    // If keys 4 and 5 wait and 5 is answered first, it stays queued; the answer to 4 then releases
    // both in order.
    deliverReady();
}

void KeyForwarder::deliverReady()
{
    // Taken off the queue before it is sent: a key can open a dialog whose own event
    // loop delivers the keys after it.
    while (!held_.empty() && held_.front().fate != Held::Fate::Waiting) {
        // The local owns the event, which must live until sendEvent() returns, even if a nested
        // event loop changes the queue meanwhile.
        const Held next = std::move(held_.front());
        held_.pop_front();
        if (next.fate == Held::Fate::Deliver && next.receiver)
            QCoreApplication::sendEvent(next.receiver, next.key.get());
    }
}

KeyForwardingApplication::~KeyForwardingApplication()
{
    if (!forwarder_)
        return;
    // Ends the forwarder and its pending calls before the connection is closed; as a member it
    // would otherwise outlive this body.
    forwarder_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("kvadrix-keys"));
}

bool KeyForwardingApplication::notify(QObject *receiver, QEvent *event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // Qt gives a key first to the window object and then to widgets inside it; acting on the
    // window stage alone handles each key once.
    if (!key || !event->spontaneous() || !receiver->isWindowType() || !QAccessible::isActive())
        return QApplication::notify(receiver, event);
    auto *original = static_cast<QKeyEvent *>(event);
    // Auto-repeat is skipped so that a key held down counts once. The floor of 0 absorbs a release
    // whose press went to another program.
    if (isReaderModifier(*original) && !original->isAutoRepeat())
        readerModifiersHeld_ = std::max(0, readerModifiersHeld_ + (event->type() == QEvent::KeyPress ? 1 : -1));
    // The key that starts the search, and those typed until it succeeds, take the toolkit's usual
    // way.
    if (!forwarder_) {
        connectToRegistry();
        return QApplication::notify(receiver, event);
    }
    const bool accepted =
        forwarder_->forward(receiver, *original, routeOf(*original, focusPlace(), readerModifiersHeld_ > 0));
    original->setAccepted(accepted);
    return accepted;
}

void KeyForwardingApplication::connectToRegistry()
{
    if (lookingForRegistry_)
        return;
    // Never cleared, so the search is made once; if it fails, keys keep going the toolkit's way.
    lookingForRegistry_ = true;
    // The toolkit's own order: the variable first, else the session's accessibility bus.
    if (const QByteArray address = qgetenv("AT_SPI_BUS_ADDRESS"); !address.isEmpty()) {
        registryFound(QString::fromLocal8Bit(address));
        return;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // Asked without blocking, so a slow session bus does not hold up the window thread.
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        call->deleteLater();
        const QDBusPendingReply<QString> address = *call;
        if (!address.isError())
            registryFound(address.value());
    });
}

void KeyForwardingApplication::registryFound(const QString &address)
{
    // The name makes this a connection of our own, which the destructor closes by the same name.
    const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("kvadrix-keys"));
    if (bus.isConnected())
        forwarder_ = std::make_unique<KeyForwarder>(bus, KeyForwarder::DefaultPatience);
}

KeyPlace KeyForwardingApplication::focusPlace() const
{
    // An open popup gets the keys although the window beneath stays active, so it is asked for
    // first. Anything that is neither a menu nor a main window, no window included, counts as a
    // dialog, where no key overtakes another.
    QWidget *target = activePopupWidget() ? activePopupWidget() : activeWindow();
    if (qobject_cast<QMenu *>(target))
        return KeyPlace::Menu;
    return qobject_cast<QMainWindow *>(target) ? KeyPlace::MainWindow : KeyPlace::Dialog;
}
