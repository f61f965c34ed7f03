#pragma once

#include <QObject>

#include <functional>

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

    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;

private:
    void readSignal();

    std::function<void()> onSignal_;
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
