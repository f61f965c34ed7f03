#pragma once

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

// Tells whether another instance of the program runs for this user. The first
// instance holds an advisory lock on a file in a folder of the user's own; the kernel
// drops the lock when the process ends in any way, so a crash never blocks a later
// start. The answer is decided at the first question and kept: a lock lost later
// (a cleaner deleting the file) never makes a running game think it is the second.
// When no lock can be had, or the file or its folder could be another user's, the
// process counts as the first: nobody else can keep the game from starting.
// Beside the lock lies a socket (mode 0600) on which the first instance hears a later
// start ask it to come to the front. Requests are read as they arrive, never waited
// for: a connection that sends nothing is dropped after a short while, and only a few
// are kept pending, the oldest let go first, so no other process can hold the game up.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &lockPath = defaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock unless another process holds it; true when one does.
    bool anotherIsRunning();

    // In the first instance: calls `show` whenever a later start asks for it.
    void listenForShowRequests(std::function<void()> show);

    // In a later start: asks the first instance to come to the front.
    void askRunningToShow() const;

    // In the user's runtime folder; without one, in a folder of the user's own under
    // the temporary folder, made with mode 0700.
    static QString defaultLockPath();

    // True when `folder` is a real folder that belongs to this user and that no one
    // else may write to.
    static bool isPrivateFolder(const QString &folder);

private:
    struct Connection;

    bool takeLock();
    QString socketPath() const;
    void acceptRequests();
    void readRequest(Connection *connection);
    void drop(Connection *connection);

    QString lockPath_;
    int fd_ = -1;
    std::optional<bool> another_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> requests_;
    std::vector<std::unique_ptr<Connection>> pending_; // oldest first
    QTimer sweep_;                                      // removes the closed ones
    std::function<void()> show_;
};
