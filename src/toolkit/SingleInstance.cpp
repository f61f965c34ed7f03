#include "toolkit/SingleInstance.h"

#include "toolkit/TerminationSignals.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char ShowRequest[] = "show\n";
constexpr qsizetype RequestLength = sizeof ShowRequest - 1;
constexpr char Answer[] = "shown\n";
constexpr qsizetype AnswerLength = sizeof Answer - 1;
// A later start sends its request as soon as it connects.
constexpr int RequestMs = 2000;
constexpr std::size_t MaxPending = 8;
constexpr int Backlog = 4;
// Enough for any number of later starts, few enough that a stream of connections
// leaves the window its turn.
constexpr int AcceptsPerTurn = 4;
// How long the socket rests when a connection cannot be taken for want of a
// descriptor; it stays readable meanwhile, and watching it would only spin.
constexpr int RestMs = 500;
// A later start waits this long for the running game in all, trying again every
// RetryMs: the running game answers within a turn of its event loop.
constexpr int AnswerMs = 1500;
constexpr int RetryMs = 50;

// A Unix socket address for `path`; false when the path does not fit.
bool socketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return true;
}

const sockaddr *asSocketAddress(const sockaddr_un &address) { return reinterpret_cast<const sockaddr *>(&address); }

bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

} // namespace

struct SingleInstance::Connection
{
    explicit Connection(int descriptor) : fd(descriptor), readable(descriptor, QSocketNotifier::Read) {}
    ~Connection() { close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void close()
    {
        readable.setEnabled(false);
        deadline.stop();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd;
    QSocketNotifier readable;
    QTimer deadline;
    QByteArray received;
};

SingleInstance::SingleInstance(const QString &lockPath) : lockPath_(lockPath)
{
    sweep_.setSingleShot(true);
    sweep_.setInterval(0);
    QObject::connect(&sweep_, &QTimer::timeout,
                     [this] { std::erase_if(pending_, [](const auto &c) { return c->fd < 0; }); });
    resting_.setSingleShot(true);
    resting_.setInterval(RestMs);
    QObject::connect(&resting_, &QTimer::timeout, [this] { requests_->setEnabled(true); });
    showing_.setSingleShot(true);
    showing_.setInterval(0);
    QObject::connect(&showing_, &QTimer::timeout, [this] { show_(); });
}

SingleInstance::~SingleInstance()
{
    pending_.clear();
    if (listener_ >= 0) {
        requests_.reset();
        ::close(listener_);
        // A game that lost its lock may have been followed by another, whose socket
        // lies here now.
        const QByteArray path = QFile::encodeName(socketPath());
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0 && status.st_dev == socketDevice_ && status.st_ino == socketInode_)
            ::unlink(path.constData());
    }
    if (fd_ >= 0)
        ::close(fd_);
}

QString SingleInstance::socketPath() const
{
    QString path = lockPath_;
    if (path.endsWith(QStringLiteral(".lock")))
        path.chop(5);
    return path + QStringLiteral(".socket");
}

void SingleInstance::listenForShowRequests(std::function<void()> show)
{
    sockaddr_un address{};
    if (fd_ < 0 || listener_ >= 0 || !socketAddress(socketPath(), address))
        return; // without the lock the socket's place is not ours
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    if (!placeListener(listener, address)) {
        ::close(listener);
        return;
    }
    listener_ = listener;
    show_ = std::move(show);
    requests_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(requests_.get(), &QSocketNotifier::activated, [this] { acceptRequests(); });
}

// The socket is bound under a name of its own, given its mode, and only then put in
// its place, over any socket a game that died left there: it is never reachable with
// a wider mode, and the umask, which every thread of the process shares, is left
// alone. Only the lock's holder gets here.
bool SingleInstance::placeListener(int listener, const sockaddr_un &address)
{
    sockaddr_un staged{};
    if (!socketAddress(socketPath() + QStringLiteral(".%1").arg(::getpid()), staged))
        return false;
    ::unlink(staged.sun_path);
    struct stat status {};
    const bool placed = ::bind(listener, asSocketAddress(staged), sizeof staged) == 0 &&
                        ::chmod(staged.sun_path, 0600) == 0 && ::listen(listener, Backlog) == 0 &&
                        ::lstat(staged.sun_path, &status) == 0 && ::rename(staged.sun_path, address.sun_path) == 0;
    if (!placed) {
        ::unlink(staged.sun_path);
        return false;
    }
    socketDevice_ = status.st_dev;
    socketInode_ = status.st_ino;
    return true;
}

void SingleInstance::acceptRequests()
{
    for (int i = 0; i < AcceptsPerTurn; ++i) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            admit(fd);
        } else if (outOfDescriptors(errno)) {
            requests_->setEnabled(false);
            resting_.start();
            return;
        } else if (errno != ECONNABORTED && errno != EINTR) {
            return;
        }
    }
}

// From processes of this user only; the connection is read when its request arrives.
void SingleInstance::admit(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return;
    }
    std::erase_if(pending_, [](const auto &c) { return c->fd < 0; });
    if (pending_.size() >= MaxPending)
        pending_.erase(pending_.begin());
    auto connection = std::make_unique<Connection>(fd);
    Connection *c = connection.get();
    QObject::connect(&c->readable, &QSocketNotifier::activated, [this, c] { readRequest(c); });
    c->deadline.setSingleShot(true);
    QObject::connect(&c->deadline, &QTimer::timeout, [this, c] { drop(c); });
    c->deadline.start(RequestMs);
    pending_.push_back(std::move(connection));
}

void SingleInstance::readRequest(Connection *connection)
{
    char buffer[RequestLength + 1];
    const ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n > 0)
        connection->received.append(buffer, n);
    const bool more = n > 0 && connection->received.size() < RequestLength;
    if (more)
        return;
    const bool asked = connection->received == QByteArrayView(ShowRequest, RequestLength);
    if (asked)
        (void)::send(connection->fd, Answer, AnswerLength, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(connection);
    if (asked && show_)
        showing_.start();
}

// Closed at once; the connection itself goes once its notifier's signal has returned.
void SingleInstance::drop(Connection *connection)
{
    connection->close();
    sweep_.start();
}

bool SingleInstance::askRunningToShow() const
{
    sockaddr_un address{};
    if (!socketAddress(socketPath(), address))
        return false;
    QDeadlineTimer deadline(AnswerMs);
    // A connection may find the game's queue full, or no socket yet in a game that has
    // just taken the lock; one may be let go unanswered among many.
    for (;;) {
        if (askOnce(address, int(deadline.remainingTime())))
            return true;
        if (deadline.hasExpired())
            return false;
        TerminationSignals::pollOrEnd(nullptr, 0, int(std::min<qint64>(RetryMs, deadline.remainingTime())));
    }
}

// Connects without waiting, sends the request and waits for the answer.
bool SingleInstance::askOnce(const sockaddr_un &address, int timeoutMs) const
{
    struct stat status {};
    if (::lstat(address.sun_path, &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    QByteArray received;
    bool sent = ::connect(fd, asSocketAddress(address), sizeof address) == 0 &&
                ::send(fd, ShowRequest, RequestLength, MSG_NOSIGNAL) == RequestLength;
    QDeadlineTimer deadline(timeoutMs);
    while (sent && received.size() < AnswerLength && !deadline.hasExpired()) {
        pollfd readable{fd, POLLIN, 0};
        if (TerminationSignals::pollOrEnd(&readable, 1, int(deadline.remainingTime())) < 0 && errno != EINTR)
            break;
        char buffer[AnswerLength];
        const ssize_t n = ::recv(fd, buffer, std::size_t(AnswerLength - received.size()), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n > 0)
            received.append(buffer, n);
    }
    ::close(fd);
    return received == QByteArrayView(Answer, AnswerLength);
}

QString SingleInstance::defaultLockPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/kvadrix-%1.lock").arg(::getuid());
    const QString own = QDir::tempPath() + QStringLiteral("/kvadrix-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700); // an existing one is checked when the lock is taken
    return own + QStringLiteral("/kvadrix.lock");
}

bool SingleInstance::isPrivateFolder(const QString &folder)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool SingleInstance::anotherIsRunning()
{
    if (!another_)
        another_ = !takeLock();
    return *another_;
}

// False only when a lock that can only be this user's is held by another process.
bool SingleInstance::takeLock()
{
    if (!isPrivateFolder(QFileInfo(lockPath_).absolutePath()))
        return true;
    const QByteArray path = QFile::encodeName(lockPath_);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}
