// The key forwarder against a registry of the test's own on a private D-Bus daemon:
// what each key is reported as, which key waits for its answer, that each answer
// decides its own key whatever order the answers come in, and what a silent or a
// missing registry does to the keyboard.
#include "toolkit/KeyForwarder.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// The fake registry claims this name and registers itself at the path below on the private bus, so
// the forwarder's calls, addressed to the same pair, land in it without any change to the
// forwarder.
const QString RegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString ControllerPath = QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");

// One keystroke as the registry received it.
struct Reported {
    // 0 for a press and 1 for a release; the report test uses the same number as the index of the
    // call.
    uint type;
    // The event's native virtual key: an event built with 0xff51 is expected here as 0xff51.
    int id;
    int hardwareCode;
    // Bit mask, as the report table expects it: bit 0 for Shift, 1 for Caps Lock, 2 for Control, 3
    // for Alt, 4 for Meta.
    int modifiers;
    QString string;
    // Expected to be true exactly when the string is not empty, even for a key name such as "Left"
    // that types nothing.
    bool isText;
    QString signature;
};

// The registry's device event controller, answering only when the test says so.
class FakeRegistry : public QDBusVirtualObject
{
public:
    // A QDBusConnection is a handle, so the copy kept here speaks over the same connection as the
    // caller's.
    explicit FakeRegistry(const QDBusConnection &bus) : bus_(bus) {}

    QString introspect(const QString &) const override { return {}; }

    // Returning true claims the call without sending a reply, which leaves the caller waiting
    // until answer() is used. Returning false leaves the message to QtDBus as not handled here.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.member() != QLatin1String("NotifyListenersSync"))
            return false;
        // The key arrives as one D-Bus structure, which is not a basic type, so it comes as a
        // QDBusArgument and is taken apart field by field in the order it was sent.
        const auto event = message.arguments().value(0).value<QDBusArgument>();
        Reported key{};
        event.beginStructure();
        event >> key.type >> key.id >> key.hardwareCode >> key.modifiers;
        // The timestamp is read only to get past it to the string; it differs from run to run, so
        // it is not kept.
        int timestamp = 0;
        event >> timestamp >> key.string >> key.isText;
        event.endStructure();
        key.signature = message.signature();
        // Both lists grow together: index n in one is index n in the other, and also the number
        // that answer() takes.
        reported.push_back(key);
        calls.push_back(message);
        return true;
    }

    // The reply is made from the stored call and carries that call's serial, so calls can be
    // answered in any order. An index not yet received makes at() throw, so tests first wait until
    // the call count is right.
    void answer(std::size_t call, bool consumed) { bus_.send(calls.at(call).createReply(QVariant(consumed))); }

    std::vector<Reported> reported;
    std::vector<QDBusMessage> calls;

private:
    QDBusConnection bus_;
};

// Whoever the keys were meant for: the keys it got, in order, by key and type.
class Receiver : public QObject
{
public:
    // Key events are recorded and accepted here; the rest go to QObject. Only the key code is
    // stored, so a press and a release of one key look the same in `got`.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::event(event);
        const auto *key = static_cast<QKeyEvent *>(event);
        got.push_back(key->key());
        // Once set it stays set, so a single check at the end covers the keys received before it.
        spontaneous = spontaneous || event->spontaneous();
        event->accept();
        return true;
    }

    std::vector<int> got;
    bool spontaneous = false;
};

// The native codes are made from the key's low byte, so that different keys get different ones:
// Qt::Key_Left is 0x01000012, which gives scan code 100 + 18 = 118 and virtual key 0xff12.
QKeyEvent press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, 100 + quint32(key & 0xff), 0xff00 + quint32(key & 0xff), 0,
                     text);
}

// The forwarder's calls to the registry still waiting for an answer.
int outstanding(const KeyForwarder &forwarder)
{
    // This counts the watchers that are children of the forwarder, so it depends on the forwarder
    // owning a watcher for as long as its call is open and deleting it afterwards.
    return int(forwarder.findChildren<QDBusPendingCallWatcher *>().size());
}

} // namespace

// The daemon and the connections named "registry" and "game" last for the whole run, while the
// fake registry is new for each test, so its call numbers start from 0. Calls cross a real bus and
// arrive only while the event loop runs, hence the QTRY checks on them.
class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void routes_data();
    void routes();
    void reportsEachKeyAsTheRegistryNamesIt_data();
    void reportsEachKeyAsTheRegistryNamesIt();
    void eachAnswerDecidesItsOwnKeyInPressOrder();
    void gamesKeysNeverWaitForAnAnswer();
    void aSilentRegistryNeverTakesTheKeyboardForGood();
    void withNoRegistryTheKeysGoThrough();

private:
    // Declared before the daemon and so destroyed after it: the folder with the socket outlives
    // the process that listens there.
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<FakeRegistry> registry_;
};

void TestKeys::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The daemon gets a configuration of its own because the session's bus may be absent or have a
    // real registry on it. With `unix:dir` the daemon picks the socket's name inside the test's
    // folder, and the policy lets any client own a name and send to any other.
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                "</policy></busconfig>")
                     .arg(dir_.path())
                     .toUtf8());
    // Closing flushes the text to disk; the daemon started next reads the file by its name.
    config.close();
    // With --nofork the daemon stays the direct child of the QProcess, so terminate() reaches it.
    // The address goes to descriptor 1, its standard output, where it is read below.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    QVERIFY2(daemon_.waitForStarted(), "dbus-daemon did not start");
    // The wait also ends when the daemon exits early. The line read is then empty, and the check
    // below reports that at once instead of after a minute.
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine() || daemon_.state() != QProcess::Running, 60000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY2(!address_.isEmpty(), "dbus-daemon gave no address");
    // Two separate connections make the registry and the game two clients of the bus, as two
    // processes would be. Tests later pick them up again by these names.
    QVERIFY(QDBusConnection::connectToBus(address_, QStringLiteral("registry")).isConnected());
    QVERIFY(QDBusConnection::connectToBus(address_, QStringLiteral("game")).isConnected());
}

// The object is registered before the service name is claimed, so a caller that sees the name also
// finds the controller behind it.
void TestKeys::init()
{
    const QDBusConnection registryBus(QStringLiteral("registry"));
    registry_ = std::make_unique<FakeRegistry>(registryBus);
    // Registering is not a const operation, so it is done on a temporary copy of the handle, which
    // shares the connection.
    QVERIFY(QDBusConnection(registryBus).registerVirtualObject(ControllerPath, registry_.get()));
    QVERIFY(registryBus.interface()->registerService(RegistryService).isValid());
}

// The object is taken off the bus before it is deleted, so no message can reach a dead registry. A
// test that already gave the name up is fine, since the result of giving it up again is ignored.
void TestKeys::cleanup()
{
    QDBusConnection registryBus(QStringLiteral("registry"));
    registryBus.unregisterObject(ControllerPath);
    registryBus.interface()->unregisterService(RegistryService);
    registry_.reset();
}

// The connections are closed while the daemon still runs; then it is asked to end and waited for,
// so no live process is left for QProcess to destroy.
void TestKeys::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("game"));
    QDBusConnection::disconnectFromBus(QStringLiteral("registry"));
    daemon_.terminate();
    daemon_.waitForFinished();
}

// What the routes mean shows in the forwarding tests: AtOnce is delivered straight away, AskReader
// waits for the registry's answer, and InTurn needs no answer but stays behind keys already held.
// Neighbouring rows change one thing at a time: Up is AtOnce, yet with the keypad modifier it is
// AskReader.
void TestKeys::routes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<KeyPlace>("place");
    QTest::addColumn<bool>("readerModifierHeld");
    QTest::addColumn<KeyRoute>("route");
    using M = Qt::KeyboardModifiers;
    const auto board = KeyPlace::MainWindow, menu = KeyPlace::Menu, dialog = KeyPlace::Dialog;
    const auto atOnce = KeyRoute::AtOnce, inTurn = KeyRoute::InTurn, ask = KeyRoute::AskReader;
    QTest::newRow("arrow on the board") << int(Qt::Key_Left) << M() << board << false << atOnce;
    QTest::newRow("arrow with Shift") << int(Qt::Key_Up) << M(Qt::ShiftModifier) << board << false << atOnce;
    QTest::newRow("keypad arrow: flat review") << int(Qt::Key_Up) << M(Qt::KeypadModifier) << board << false << ask;
    QTest::newRow("keypad Enter: where am I") << int(Qt::Key_Enter) << M(Qt::KeypadModifier) << board << false << ask;
    QTest::newRow("arrow with Insert held") << int(Qt::Key_Left) << M() << board << true << ask;
    QTest::newRow("Insert itself") << int(Qt::Key_Insert) << M() << board << false << ask;
    QTest::newRow("Caps Lock itself") << int(Qt::Key_CapsLock) << M() << board << false << ask;
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << M(Qt::AltModifier) << board << false << atOnce;
    QTest::newRow("a menu's mnemonic") << int(Qt::Key_P) << M(Qt::AltModifier) << board << false << atOnce;
    // Alt with a letter alone goes at once, but Control added to it turns the same key into one
    // the reader is asked about.
    QTest::newRow("Ctrl+Alt+letter") << int(Qt::Key_P) << M(Qt::AltModifier | Qt::ControlModifier) << board << false
                                     << ask;
    QTest::newRow("F10") << int(Qt::Key_F10) << M() << board << false << atOnce;
    QTest::newRow("letter on the board") << int(Qt::Key_H) << M() << board << false << ask;
    QTest::newRow("letter in a menu") << int(Qt::Key_O) << M() << menu << false << atOnce;
    QTest::newRow("Return in a menu") << int(Qt::Key_Return) << M() << menu << false << atOnce;
    QTest::newRow("Tab in a dialog") << int(Qt::Key_Tab) << M() << dialog << false << inTurn;
    QTest::newRow("Return in a dialog") << int(Qt::Key_Return) << M() << dialog << false << inTurn;
    QTest::newRow("letter in a dialog") << int(Qt::Key_A) << M() << dialog << false << ask;
    // The place decides here: the same Tab is InTurn in a dialog and AskReader on the board.
    QTest::newRow("Tab on the board") << int(Qt::Key_Tab) << M() << board << false << ask;
    QTest::newRow("Ctrl+letter") << int(Qt::Key_Q) << M(Qt::ControlModifier) << board << false << ask;
}

void TestKeys::routes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(KeyPlace, place);
    QFETCH(bool, readerModifierHeld);
    QFETCH(KeyRoute, route);
    QCOMPARE(routeOf(press(key, modifiers), place, readerModifierHeld), route);
}

// Caps Lock has no Qt modifier, so it can only come through the native mask: the row with native 2
// and Qt's Shift expects bits 0 and 1, which is 3. Keys with a name are reported by it ("space"
// for " "), others by their text, a control character included.
void TestKeys::reportsEachKeyAsTheRegistryNamesIt_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("nativeModifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("string");
    QTest::addColumn<int>("registryModifiers");
    using M = Qt::KeyboardModifiers;
    QTest::newRow("arrow") << int(Qt::Key_Left) << M() << 0u << QString() << "Left" << 0;
    QTest::newRow("keypad arrow") << int(Qt::Key_Left) << M(Qt::KeypadModifier) << 0u << QString() << "KP_Left" << 0;
    QTest::newRow("keypad Page Down") << int(Qt::Key_PageDown) << M(Qt::KeypadModifier) << 0u << QString()
                                      << "KP_Page_Down" << 0;
    QTest::newRow("keypad 5") << int(Qt::Key_Clear) << M(Qt::KeypadModifier) << 0u << QString() << "KP_Begin" << 0;
    QTest::newRow("Return") << int(Qt::Key_Return) << M() << 0u << "\r" << "Return" << 0;
    QTest::newRow("Space") << int(Qt::Key_Space) << M() << 0u << " " << "space" << 0;
    QTest::newRow("Insert, the reader's modifier") << int(Qt::Key_Insert) << M() << 0u << QString() << "Insert" << 0;
    QTest::newRow("Alt+P") << int(Qt::Key_P) << M(Qt::AltModifier) << 8u << "p" << "p" << (1 << 3);
    QTest::newRow("Shift+Ctrl+letter") << int(Qt::Key_A) << M(Qt::ShiftModifier | Qt::ControlModifier) << 5u
                                       << "\x01" << "\x01" << ((1 << 0) | (1 << 2));
    QTest::newRow("Meta+letter") << int(Qt::Key_A) << M(Qt::MetaModifier) << 64u << "a" << "a" << (1 << 4);
    QTest::newRow("letter with Caps Lock on") << int(Qt::Key_A) << M(Qt::ShiftModifier) << 2u << "A" << "A"
                                              << ((1 << 0) | (1 << 1));
    // A modifier's own press is expected with mask 0 although Qt already counts it in the event's
    // modifiers; Shift also has an empty string, and so isText false.
    QTest::newRow("Shift itself") << int(Qt::Key_Shift) << M(Qt::ShiftModifier) << 0u << QString() << QString() << 0;
    QTest::newRow("Control itself") << int(Qt::Key_Control) << M(Qt::ControlModifier) << 0u << QString()
                                    << "Control_L" << 0;
}

void TestKeys::reportsEachKeyAsTheRegistryNamesIt()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, nativeModifiers);
    QFETCH(QString, text);
    QFETCH(QString, string);
    QFETCH(int, registryModifiers);
    KeyForwarder forwarder(QDBusConnection(QStringLiteral("game")), KeyForwarder::DefaultPatience);
    Receiver receiver;
    // Each row uses the same scan code 38 and virtual key 0xff51, whatever its key, so the
    // reported string has to come from the Qt key, its modifiers and its text.
    const QKeyEvent down(QEvent::KeyPress, key, modifiers, 38, 0xff51, nativeModifiers, text);
    const QKeyEvent up(QEvent::KeyRelease, key, modifiers, 38, 0xff51, nativeModifiers, text);
    forwarder.forward(&receiver, down, KeyRoute::AtOnce);
    forwarder.forward(&receiver, up, KeyRoute::AtOnce);
    // Both calls must be in before the loop indexes them. Keys routed AtOnce are reported as well,
    // although nothing waits for the answer.
    QTRY_COMPARE(registry_->reported.size(), 2u);
    for (uint type : {0u, 1u}) {
        const Reported &got = registry_->reported[type];
        // One structure of an unsigned integer, four integers, a string and a boolean. Comparing
        // the signature catches a field sent with the wrong type that might still be read without
        // complaint.
        QCOMPARE(got.signature, QStringLiteral("(uiiiisb)"));
        QCOMPARE(got.type, type);
        QCOMPARE(got.id, 0xff51);
        QCOMPARE(got.hardwareCode, 38);
        QCOMPARE(got.string, string);
        QCOMPARE(got.isText, !string.isEmpty());
        QCOMPARE(got.modifiers, registryModifiers);
    }
}

void TestKeys::eachAnswerDecidesItsOwnKeyInPressOrder()
{
    KeyForwarder forwarder(QDBusConnection(QStringLiteral("game")), KeyForwarder::DefaultPatience);
    Receiver receiver;
    // Three of the reader's keys; the registry answers the last first (it answers a
    // key that came while it waited on the reader before the one it waited for).
    for (int key : {Qt::Key_1, Qt::Key_2, Qt::Key_3})
        QVERIFY(forwarder.forward(&receiver, press(key, Qt::KeypadModifier), KeyRoute::AskReader));
    // All three calls must have arrived before call 2 can be answered.
    QTRY_COMPARE(registry_->calls.size(), 3u);
    registry_->answer(2, false);
    registry_->answer(1, false);
    // The answers arrive; the keys wait for the first.
    QTRY_COMPARE(outstanding(forwarder), 1);
    QVERIFY(receiver.got.empty());
    // The reader took the first: it never reaches the window, the other two do, in order.
    registry_->answer(0, true);
    // Key 1 was consumed, and its answer frees the two keys behind it, whose own answers came
    // earlier. Had keys been delivered as answers came, the order would be 3, 2.
    QTRY_COMPARE(receiver.got, (std::vector<int>{Qt::Key_2, Qt::Key_3}));
    QVERIFY2(!receiver.spontaneous, "a delivered key looks as if it came from the window system");
}

void TestKeys::gamesKeysNeverWaitForAnAnswer()
{
    KeyForwarder forwarder(QDBusConnection(QStringLiteral("game")), KeyForwarder::DefaultPatience);
    Receiver receiver;
    forwarder.forward(&receiver, press(Qt::Key_Up, Qt::KeypadModifier), KeyRoute::AskReader);
    // The game's arrow goes ahead of the held review key, before any answer.
    QVERIFY(forwarder.forward(&receiver, press(Qt::Key_Left), KeyRoute::AtOnce));
    // Compared without running the event loop, so the delivery has to happen inside forward()
    // itself.
    QCOMPARE(receiver.got, std::vector<int>{Qt::Key_Left});
    // A dialog's Return keeps its place behind it, and goes with it.
    forwarder.forward(&receiver, press(Qt::Key_Return), KeyRoute::InTurn);
    QCOMPARE(receiver.got, std::vector<int>{Qt::Key_Left});
    QTRY_COMPARE(registry_->calls.size(), 3u);
    // Call 0 is the held Up. Not consumed, it is delivered, and the Return queued behind it
    // follows without needing an answer of its own.
    registry_->answer(0, false);
    QTRY_COMPARE(receiver.got, (std::vector<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Return}));
    // Every key was reported, those that did not wait too.
    QCOMPARE(registry_->reported[1].string, QStringLiteral("Left"));
    QCOMPARE(registry_->reported[2].string, QStringLiteral("Return"));
}

void TestKeys::aSilentRegistryNeverTakesTheKeyboardForGood()
{
    // The default patience: an answer the test gives must come within it however
    // busy the machine, or the registry would count as hung again.
    KeyForwarder forwarder(QDBusConnection(QStringLiteral("game")), KeyForwarder::DefaultPatience);
    Receiver receiver;
    forwarder.forward(&receiver, press(Qt::Key_Up, Qt::KeypadModifier), KeyRoute::AskReader);
    forwarder.forward(&receiver, press(Qt::Key_Return), KeyRoute::InTurn);
    // No answer within the forwarder's patience: the review key is gone, the key
    // behind it goes on, and the reader's next key does not wait.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got, std::vector<int>{Qt::Key_Return}, 60000);
    // The unanswered Up made the registry count as silent, so this key is delivered inside
    // forward() even though its route is AskReader. It is still reported, as call 2.
    forwarder.forward(&receiver, press(Qt::Key_Down, Qt::KeypadModifier), KeyRoute::AskReader);
    QCOMPARE(receiver.got, (std::vector<int>{Qt::Key_Return, Qt::Key_Down}));
    // The registry speaks again, the lost key's answer among the rest, too late for it.
    QTRY_COMPARE(registry_->calls.size(), 3u);
    // Calls so far are 0 for Up, 1 for Return and 2 for Down. Up must not appear after this late
    // answer, and call 1 gets no reply, yet the count of open calls has to reach zero.
    registry_->answer(0, false);
    registry_->answer(2, false);
    QTRY_COMPARE(outstanding(forwarder), 0);
    // The reader's keys wait for its answers again.
    forwarder.forward(&receiver, press(Qt::Key_Left, Qt::KeypadModifier), KeyRoute::AskReader);
    forwarder.forward(&receiver, press(Qt::Key_Escape), KeyRoute::InTurn);
    QTRY_COMPARE(registry_->calls.size(), 5u);
    QCOMPARE(receiver.got, (std::vector<int>{Qt::Key_Return, Qt::Key_Down}));
    // Call 3 is Left, now held again: consumed, it never appears, and Escape behind it is let
    // through.
    registry_->answer(3, true);
    QTRY_COMPARE(receiver.got, (std::vector<int>{Qt::Key_Return, Qt::Key_Down, Qt::Key_Escape}));
}

void TestKeys::withNoRegistryTheKeysGoThrough()
{
    // Only the name is given up, while the object stays registered. The daemon then answers calls
    // to the name with an error, which must release the held key rather than drop it.
    QDBusConnection(QStringLiteral("registry")).interface()->unregisterService(RegistryService);
    KeyForwarder forwarder(QDBusConnection(QStringLiteral("game")), KeyForwarder::DefaultPatience);
    Receiver receiver;
    forwarder.forward(&receiver, press(Qt::Key_Up, Qt::KeypadModifier), KeyRoute::AskReader);
    QTRY_COMPARE(receiver.got, std::vector<int>{Qt::Key_Up});
    QVERIFY(registry_->calls.empty());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
