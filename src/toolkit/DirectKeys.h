#pragma once

#include <QApplication>

class QKeyEvent;

// The application, with the keys a main window and its menus act upon delivered the
// moment they arrive while a screen reader runs. The toolkit otherwise holds every
// key until the accessibility bus has asked the screen reader whether it wants it:
// that round trip waits on the reader's own work (tens of milliseconds while it
// speaks, and up to the toolkit's 100 ms timeout, after which it hands on all the
// keys it holds and then pairs later replies with the wrong ones). The screen reader
// does not hear these keys, which it has no use for in these windows; its own
// commands (the keypad's keys among them), and every key of a dialog, go the usual way. While the reader's modifier
// (Insert or Caps Lock) is held, every key does.
class DirectKeys : public QApplication
{
    Q_OBJECT

public:
    DirectKeys(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool takesDirectly(const QKeyEvent &key) const;

    int readerModifiersHeld_ = 0;
};
