#pragma once

#include <QObject>

#include <functional>

#include <poll.h>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary event on the window thread, so
// that a program ended from outside closes its window the usual way. The signals are
// blocked and read from a signalfd.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Blocks the signals in the calling thread; call it before any other thread
    // starts, so that every thread inherits the mask and none of them dies of one.
    static void block();

    // poll() during which the signals are not blocked in the calling thread: one that
    // is pending or arrives meanwhile ends the process as it would any program. For
    // waits before the window can take the signals, which must never outlast a kill
    // or Ctrl+C.
    static int pollOrEnd(pollfd *fds, nfds_t count, int timeoutMs);

    // Without a signalfd (no descriptor left) the signals are unblocked again in the
    // calling thread, with a warning: they then end the program at once, without its
    // usual close, rather than never.
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;

private:
    void readSignal();

    std::function<void()> onSignal_;
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
