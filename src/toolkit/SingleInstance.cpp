#include "toolkit/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <poll.h>

namespace {

constexpr char ShowRequest[] = "show\n";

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

SingleInstance::SingleInstance(const QString &lockPath) : lockPath_(lockPath) {}

SingleInstance::~SingleInstance()
{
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
    QObject::connect(requests_.get(), &QSocketNotifier::activated, [this] { answerRequest(); });
}

// One request a connection, from a process of this user only.
void SingleInstance::answerRequest()
{
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0)
        return;
    ucred peer{};
    socklen_t length = sizeof peer;
    char request[sizeof ShowRequest] = {};
    const bool ours = ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    pollfd ready{connection, POLLIN, 0};
    const bool asked = ours && ::poll(&ready, 1, 1000) == 1 &&
                       ::recv(connection, request, sizeof request - 1, 0) == ssize_t(sizeof ShowRequest - 1) &&
                       std::strcmp(request, ShowRequest) == 0;
    ::close(connection);
    if (asked && show_)
        show_();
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
