#include "toolkit/SingleInstance.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString &lockPath) : lockPath_(lockPath) {}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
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
