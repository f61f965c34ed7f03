#pragma once

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;
struct sockaddr_un;

// Tells whether another instance of the program runs for this user. The first
// instance holds an advisory lock on a file in a folder of the user's own; the kernel
// drops the lock when the process ends in any way, so a crash never blocks a later
// start. The answer is decided at the first question and kept: a lock lost later
// (a cleaner deleting the file) never makes a running game think it is the second.
// When no lock can be had, or the file or its folder could be another user's, the
// process counts as the first: nobody else can keep the game from starting.
// Beside the lock lies a socket (mode 0600) on which the first instance hears a later
// start ask it to come to the front, and answers. Nothing on it can hold the window
// up: a few connections are taken a turn of the event loop, from this user's
// processes only; requests are read as they arrive, never waited for; a connection
// that sends nothing is dropped after a short while, and only a few are kept pending,
// the oldest let go first; with no descriptor left the socket rests a while.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &lockPath = defaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock unless another process holds it; true when one does.
    bool anotherIsRunning();

    // In the first instance: calls `show` when later starts ask for it, once for any
    // number of requests that arrive together.
    void listenForShowRequests(std::function<void()> show);

    // In a later start: asks the first instance to come to the front. True once it has
    // answered; false when it has not within a second and a half (a game stopped, or
    // one that has not yet begun to listen and never does). A termination signal ends
    // the process while it waits.
    bool askRunningToShow() const;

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
    bool placeListener(int listener, const sockaddr_un &address);
    bool askOnce(const sockaddr_un &address, int timeoutMs) const;
    void acceptRequests();
    void admit(int fd);
    void readRequest(Connection *connection);
    void drop(Connection *connection);

    QString lockPath_;
    int fd_ = -1;
    std::optional<bool> another_;
    int listener_ = -1;
    dev_t socketDevice_ = 0; // the socket's node, told apart from a later game's
    ino_t socketInode_ = 0;
    std::unique_ptr<QSocketNotifier> requests_;
    QTimer resting_;                                    // no descriptor was left
    std::vector<std::unique_ptr<Connection>> pending_; // oldest first
    QTimer sweep_;                                      // removes the closed ones
    QTimer showing_;                                    // one show for requests together
    std::function<void()> show_;
};
