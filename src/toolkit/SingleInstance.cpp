#include "toolkit/SingleInstance.h"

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

#include <cstring>

namespace {

constexpr char ShowRequest[] = "show\n";
constexpr qsizetype RequestLength = sizeof ShowRequest - 1;
// A later start sends its request as soon as it connects.
constexpr int RequestMs = 2000;
constexpr std::size_t MaxPending = 8;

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
}

SingleInstance::~SingleInstance()
{
    pending_.clear();
    if (listener_ >= 0) {
        requests_.reset();
        ::close(listener_);
        ::unlink(QFile::encodeName(socketPath()).constData());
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
    // A socket left by a game that died; only the lock's holder gets here.
    ::unlink(address.sun_path);
    const mode_t mask = ::umask(0177); // created with mode 0600
    const bool bound = ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(listener, 4) != 0) {
        ::close(listener);
        return;
    }
    listener_ = listener;
    show_ = std::move(show);
    requests_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(requests_.get(), &QSocketNotifier::activated, [this] { acceptRequests(); });
}

// Every connection waiting, from processes of this user only; each is read when its
// request arrives.
void SingleInstance::acceptRequests()
{
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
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
    drop(connection);
    if (asked && show_)
        show_();
}

// Closed at once; the connection itself goes once its notifier's signal has returned.
void SingleInstance::drop(Connection *connection)
{
    connection->close();
    sweep_.start();
}

void SingleInstance::askRunningToShow() const
{
    sockaddr_un address{};
    if (!socketAddress(socketPath(), address))
        return;
    struct stat status {};
    if (::lstat(address.sun_path, &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
        return;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return;
    if (::connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        (void)::send(connection, ShowRequest, sizeof ShowRequest - 1, MSG_NOSIGNAL);
    ::close(connection);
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
