#include "toolkit/SingleInstance.h"
#include "toolkit/TerminationSignals.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <future>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> umaskCalls = 0;

} // namespace

// Every change of the file mode mask in this process, the program's own and the
// libraries' alike, comes through here: the mask is the whole process's, and a
// thread creating a file while another has changed it gets the wrong mode.
extern "C" mode_t umask(mode_t mask)
{
    ++umaskCalls;
    return mode_t(::syscall(SYS_umask, mask));
}

namespace {

// The first game of a lock, counting the requests to come to the front that reach it.
struct RunningGame
{
    explicit RunningGame(const QString &lock) : instance(lock)
    {
        QVERIFY(!instance.anotherIsRunning());
        instance.listenForShowRequests([this] { ++shown; });
    }
    SingleInstance instance;
    int shown = 0;
};

// A private folder of the test's own.
struct Folder
{
    QString lock() const { return folder.filePath(QStringLiteral("kvadrix.lock")); }
    QByteArray socket() const { return QFile::encodeName(folder.filePath(QStringLiteral("kvadrix.socket"))); }
    QTemporaryDir folder;
};

int connectTo(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A later start of the lock asks the running game to come to the front, from a thread
// of its own while this one runs the game's event loop; true when the game answered.
bool askedToShow(const QString &lock)
{
    SingleInstance later(lock);
    if (!later.anotherIsRunning())
        return false;
    std::future<bool> answered = std::async(std::launch::async, [&] { return later.askRunningToShow(); });
    while (answered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return answered.get();
}

// While it lives, the process has no descriptor to spare.
class NoDescriptorLeft
{
public:
    NoDescriptorLeft()
    {
        ::getrlimit(RLIMIT_NOFILE, &limit_);
        rlimit few = limit_;
        few.rlim_cur = std::min<rlim_t>(limit_.rlim_cur, 512);
        ::setrlimit(RLIMIT_NOFILE, &few);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held_.push_back(fd);
    }
    ~NoDescriptorLeft()
    {
        for (int fd : held_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &limit_);
    }
    NoDescriptorLeft(const NoDescriptorLeft &) = delete;
    NoDescriptorLeft &operator=(const NoDescriptorLeft &) = delete;

private:
    rlimit limit_{};
    std::vector<int> held_;
};

// How many times the event loop wakes in `ms` milliseconds with nothing to do.
int wakesIn(int ms)
{
    int wakes = 0;
    QEventLoop loop;
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counting);
    return wakes;
}

} // namespace

// The single-instance socket as other processes find it.
class TestInstance : public QObject
{
    Q_OBJECT

private slots:
    void theSocketIsTheUsersAlone();
    void aPeerOfAnotherUserIsNotHeard();
    void aGameThatLostItsLockLeavesTheNextGamesSocket();
    void noDescriptorLeftRestsTheSocket();
    void aFailedSignalfdLeavesTheSignalsOpen();
};

// Whatever the umask, which stays as it was.
void TestInstance::theSocketIsTheUsersAlone()
{
    const mode_t mask = mode_t(::syscall(SYS_umask, 0));
    umaskCalls = 0;
    const Folder folder;
    const RunningGame game(folder.lock());
    const int changes = umaskCalls;
    ::syscall(SYS_umask, mask);
    struct stat status {};
    QCOMPARE(::lstat(folder.socket().constData(), &status), 0);
    QVERIFY(S_ISSOCK(status.st_mode));
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
    QCOMPARE(status.st_uid, ::getuid());
    QCOMPARE(changes, 0);
}

// A process of another user that reaches the socket (its mode or folder opened by
// mistake) is turned away unheard; the owner's own request is still answered.
void TestInstance::aPeerOfAnotherUserIsNotHeard()
{
    if (::geteuid() != 0)
        QSKIP("only root can connect as another user");
    const Folder folder;
    RunningGame game(folder.lock());
    QCOMPARE(::chmod(QFile::encodeName(folder.folder.path()).constData(), 0711), 0);
    QCOMPARE(::chmod(folder.socket().constData(), 0666), 0);
    const QByteArray socketName = folder.socket().mid(folder.socket().lastIndexOf('/') + 1);
    const pid_t child = ::fork();
    if (child == 0) {
        // Exits 0 when the game answered, 1 when it closed unanswered, 2 when it could
        // not connect at all. The socket is reached from inside its folder, entered
        // while still root, so folders above it that only their owner may search (a
        // private TMPDIR) do not keep the other user away.
        if (::chdir(QFile::encodeName(folder.folder.path()).constData()) != 0)
            ::_exit(2);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = connectTo(socketName);
        if (fd < 0 || ::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5)
            ::_exit(2);
        char answer[16];
        ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? 0 : 1);
    }
    QVERIFY(child > 0);
    int status = 0;
    bool ended = false;
    QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = ::waitpid(child, &status, WNOHANG) == child), 60000);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(game.shown, 0);
    QVERIFY(askedToShow(folder.lock()));
    QTRY_COMPARE(game.shown, 1);
}

// A cleaner deleted the first game's lock and a second game took a new one: the first,
// ending, leaves the second game's socket where later starts find it.
void TestInstance::aGameThatLostItsLockLeavesTheNextGamesSocket()
{
    const Folder folder;
    auto first = std::make_unique<RunningGame>(folder.lock());
    QVERIFY(QFile::remove(folder.lock()));
    RunningGame second(folder.lock());
    first.reset();
    QVERIFY(askedToShow(folder.lock()));
    QTRY_COMPARE(second.shown, 1);
}

// A connection waits while the process has no descriptor left to take it: the socket
// is left alone meanwhile instead of waking the event loop again and again, and the
// request is answered once descriptors are free again.
void TestInstance::noDescriptorLeftRestsTheSocket()
{
    const Folder folder;
    RunningGame game(folder.lock());
    // The sanitizer checks an object's type by reading its memory through a pipe, which
    // it cannot open once every descriptor is taken; the types met below are checked
    // here first, while it can.
    wakesIn(1);
    const int fd = connectTo(folder.socket());
    QVERIFY(fd >= 0);
    QCOMPARE(::send(fd, "show\n", 5, MSG_NOSIGNAL), 5);
    int wakes = 0;
    {
        const NoDescriptorLeft exhausted;
        QVERIFY(::dup(0) < 0 && errno == EMFILE);
        wakes = wakesIn(1000);
    }
    // Resting: a handful of wakes (the rest's own timer) where watching spins thousands.
    QVERIFY2(wakes < 100, qPrintable(QStringLiteral("the event loop woke %1 times in a second").arg(wakes)));
    QTRY_COMPARE_WITH_TIMEOUT(game.shown, 1, 60000);
    char answer[16];
    QVERIFY(::recv(fd, answer, sizeof answer, MSG_DONTWAIT) > 0); // sent before the show
    ::close(fd);
}

// Without a signalfd the termination signals must still end the program.
void TestInstance::aFailedSignalfdLeavesTheSignalsOpen()
{
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    TerminationSignals::block();
    { const TerminationSignals checkedFirst([] {}); } // as above, for the sanitizer
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot watch for termination signals"));
    {
        const NoDescriptorLeft exhausted;
        const TerminationSignals watching([] {});
    }
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        QVERIFY2(!sigismember(&now, signal), strsignal(signal));
}

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
