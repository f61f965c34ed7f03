#include "Version.h"
#include "toolkit/CommandLine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What answers on the display the program is given.
enum class Server {
    Unset,    // DISPLAY is not set
    Nobody,   // a display no server can take, and none listens on
    Silent,   // takes connections and never answers
    Refusing, // answers every connection with a refusal
};

// A display of the test's own. It holds the display's abstract socket, which an X
// server takes before any other, so no server of anyone's can start on it meanwhile;
// it listens there only when it plays a server, and a client then finds it first.
class TestDisplay
{
public:
    explicit TestDisplay(Server kind)
    {
        for (int n = 200; n < 1000 && fd_ < 0; ++n)
            take(n);
        if (fd_ < 0 || kind == Server::Nobody)
            return;
        ::listen(fd_, 8);
        server_ = std::thread([this, kind] { serve(kind); });
    }
    ~TestDisplay()
    {
        stop_ = true;
        if (server_.joinable())
            server_.join();
        for (int fd : clients_)
            ::close(fd);
        if (fd_ >= 0)
            ::close(fd_);
    }
    TestDisplay(const TestDisplay &) = delete;
    TestDisplay &operator=(const TestDisplay &) = delete;

    bool isValid() const { return fd_ >= 0; }
    QString name() const { return QStringLiteral(":%1").arg(number_); }
    int connections() const { return connections_; }

private:
    void take(int n)
    {
        // A display whose socket file exists may have a server listening there alone.
        struct stat status {};
        if (::lstat(QByteArray("/tmp/.X11-unix/X" + QByteArray::number(n)).constData(), &status) == 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(n);
        std::memcpy(address.sun_path + 1, path.constData(), std::size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(path.size()));
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
            ::close(fd);
            return;
        }
        fd_ = fd;
        number_ = n;
    }

    void serve(Server kind)
    {
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            clients_.push_back(client);
            if (kind == Server::Refusing)
                refuse(client);
            ++connections_;
        }
    }

    // A failed connection setup as the X protocol has it: status 0, the reason's
    // length, the protocol version and the reason in units of four bytes.
    static void refuse(int client)
    {
        char request[256];
        (void)::recv(client, request, sizeof request, 0);
        const QByteArray reason = "No more clients today";
        QByteArray reply;
        reply.append(char(0)).append(char(reason.size()));
        reply.append("\x0b\x00\x00\x00", 4);
        const int words = int(reason.size() + 3) / 4;
        reply.append(char(words)).append(char(0));
        reply.append(reason).append(QByteArray(words * 4 - reason.size(), '\0'));
        (void)::send(client, reply.constData(), std::size_t(reply.size()), MSG_NOSIGNAL);
    }

    int fd_ = -1;
    int number_ = -1;
    std::thread server_;
    std::atomic<bool> stop_ = false;
    std::atomic<int> connections_ = 0;
    std::vector<int> clients_;
};

} // namespace

Q_DECLARE_METATYPE(Server)

// The real program, as a shell or a desktop starts it, with no usable display.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, when not empty
    QTest::addColumn<int>("signal");       // sent once the program has connected
    QTest::addColumn<int>("status");       // the signal's number when it ended the program
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");      // %1: the display
    const Server none = Server::Nobody;
    QTest::newRow("--help") << QStringList{"--help"} << none << QString() << 0 << 0 << usageText() << QString();
    QTest::newRow("-h") << QStringList{"-h"} << none << QString() << 0 << 0 << usageText() << QString();
    QTest::newRow("--version") << QStringList{"--version"} << none << QString() << 0 << 0
                               << QStringLiteral("kvadrix " KVADRIX_VERSION "\n") << QString();
    QTest::newRow("unknown option") << QStringList{"--fullscreen"} << none << QString() << 0 << 2 << QString()
                                    << QStringLiteral("kvadrix: unknown option 'fullscreen'; try 'kvadrix --help'\n");
    QTest::newRow("an argument") << QStringList{"picture.bmp"} << none << QString() << 0 << 2 << QString()
                                 << QStringLiteral("kvadrix: unexpected argument 'picture.bmp'; try 'kvadrix --help'\n");
    QTest::newRow("no display") << QStringList{} << none << QString() << 0 << 1 << QString()
                                << QStringLiteral("kvadrix: cannot open display \"%1\"\n");
    QTest::newRow("DISPLAY unset") << QStringList{} << Server::Unset << QString() << 0 << 1 << QString()
                                   << QStringLiteral("kvadrix: cannot open display \"\"\n");
    QTest::newRow("a server that refuses") << QStringList{} << Server::Refusing << QString() << 0 << 1 << QString()
                                           << QStringLiteral("kvadrix: cannot open display \"%1\"\n");
    QTest::newRow("a server that never answers") << QStringList{} << Server::Silent << QString() << 0 << 1 << QString()
                                                 << QStringLiteral("kvadrix: display \"%1\" does not answer\n");
    QTest::newRow("SIGTERM while the server is silent")
        << QStringList{} << Server::Silent << QString() << int(SIGTERM) << int(SIGTERM) << QString() << QString();
    QTest::newRow("Ctrl+C while the server is silent")
        << QStringList{} << Server::Silent << QString() << int(SIGINT) << int(SIGINT) << QString() << QString();
    QTest::newRow("wayland without a compositor")
        << QStringList{} << none << QStringLiteral("wayland") << 0 << 1 << QString()
        << QStringLiteral("kvadrix: cannot open a window on the \"wayland\" platform\n");
    QTest::newRow("a platform that does not exist")
        << QStringList{} << none << QStringLiteral("nosuch") << 0 << 1 << QString()
        << QStringLiteral("kvadrix: cannot open a window on the \"nosuch\" platform\n");
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(Server, server);
    QFETCH(QString, platform);
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    std::optional<TestDisplay> display;
    if (server != Server::Unset) {
        display.emplace(server);
        QVERIFY2(display->isValid(), "no display number was free");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        env.remove(QString::fromLatin1(name));
    if (display)
        env.insert(QStringLiteral("DISPLAY"), display->name());
    // A Wayland client looks for its compositor's socket in the runtime folder.
    const QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!platform.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-none"));
    }
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(QStringLiteral(KVADRIX_EXECUTABLE), arguments);
    QVERIFY(game.waitForStarted(60000));
    if (signal != 0) {
        QTRY_VERIFY_WITH_TIMEOUT(display->connections() > 0, 60000);
        ::kill(pid_t(game.processId()), signal);
    }
    QVERIFY(game.waitForFinished(60000));
    // No abort and no core; ended by the signal, when one was sent.
    QCOMPARE(game.exitStatus(), signal != 0 ? QProcess::CrashExit : QProcess::NormalExit);
    QCOMPARE(game.exitCode(), status);
    QCOMPARE(QString::fromLocal8Bit(game.readAllStandardOutput()), out);
    QCOMPARE(QString::fromLocal8Bit(game.readAllStandardError()),
             err.contains(QLatin1String("%1")) ? err.arg(display->name()) : err);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
