#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>

class QWidget;

// Centres a top-level window on its screen by the start-up rule (Centring.h), with
// its outer size frame included. A window manager may frame and place the window
// long after it was asked to map it, more so on a busy machine; until the manager
// has framed the window and the frame stands centred, each word from the manager
// (frame extents set, window mapped or moved) puts it back where the rule says.
// Without a window manager there is no frame and the first placement stands.
class WindowCentring : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit WindowCentring(QWidget *window);
    ~WindowCentring() override;

    // Places the window now, with the frame as far as it is known, and keeps it
    // centred until the manager has framed and placed it.
    void centre();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QMargins frameExtents() const;
    bool managerRuns() const;
    void requestFrameExtents() const;
    QPoint target(const QMargins &frame) const;
    bool isPlaced(const QMargins &frame) const;
    void place(const QMargins &frame);
    bool onX11() const;
    void settle();

    QWidget *window_;
    bool settling_ = true;
    bool mapped_ = false;
    int corrections_ = 0;
    quint32 frameExtentsAtom_ = 0;
};
