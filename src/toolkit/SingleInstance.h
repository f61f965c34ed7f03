#pragma once

#include <QString>

// Tells whether another instance of the program runs for this user. The first
// instance holds an advisory lock on a file in the user's runtime folder; the kernel
// drops the lock when the process ends in any way, so a crash never blocks a later
// start. When no lock file can be made at all, every instance counts as the first.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &lockPath = defaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock unless another process holds it; true when one does.
    bool anotherIsRunning();

    static QString defaultLockPath();

private:
    QString lockPath_;
    int fd_ = -1;
};
