/*
 * Hands termination signals to a callback through the Qt event loop. block() has to run before an
 * object is built, since a signalfd reports only signals that are blocked; the notifier then wakes
 * readSignal(), which empties the descriptor and calls back.
 */
#include "toolkit/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int Terminating[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : Terminating)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void TerminationSignals::block()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int TerminationSignals::pollOrEnd(pollfd *fds, nfds_t count, int timeoutMs)
{
    sigset_t open;
    pthread_sigmask(SIG_BLOCK, nullptr, &open);
    for (int signal : Terminating)
        sigdelset(&open, signal);
    // 1500 ms becomes 1 s and 500000000 ns; a negative timeout waits without limit.
    const timespec timeout{timeoutMs / 1000, long(timeoutMs % 1000) * 1000000L};
    // ppoll swaps the mask and starts waiting in one atomic step, so no signal slips in between,
    // and restores the mask on return.
    return ::ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &open);
}

TerminationSignals::TerminationSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal))
{
    const sigset_t set = terminationSet();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        qWarning("kvadrix: cannot watch for termination signals (%s); they end the game without its usual close",
                 std::strerror(errno));
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TerminationSignals::readSignal()
{
    signalfd_siginfo info{};
    bool received = false;
    // SIGINT and SIGTERM pending together give one callback; the nonblocking descriptor makes the
    // last read fail instead of hanging.
    while (::read(fd_, &info, sizeof info) == sizeof info)
        received = true;
    if (received && onSignal_)
        onSignal_();
}
