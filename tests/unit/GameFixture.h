#pragma once

#include "BoardLayouts.h"
#include "RecordingPlayer.h"

#include "board/Board.h"
#include "toolkit/PictureBox.h"
#include "window/Form15.h"
#include "window/MenuBarStyle.h"

#include <QApplication>

#include <QAction>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

// A main window with a recording wave player and a lock file of its own, started
// and shown as the program does it, and driven through real mouse events.
class GameFixture
{
public:
    GameFixture()
        : style(useProgramStyle()), player(new RecordingPlayer), sounds(std::unique_ptr<WavePlayer>(player)),
          form(std::make_unique<Form15>(sounds, lockFolder.filePath(QStringLiteral("kvadrix.lock"))))
    {
        player->setInstant(true);
        form->Form_Load();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            QTest::qFail("the game's window was never exposed", __FILE__, __LINE__);
        player->log.clear();
    }

    // A mouse button going down and up on cell k, hit-tested by the window.
    void click(int k, Qt::MouseButton button = Qt::LeftButton)
    {
        clickAt(form->cell(k)->mapTo(form.get(), QPoint(25, 25)), button);
    }

    void clickAt(QPoint inWindow, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(form->windowHandle(), button, {}, inWindow);
        QTest::mouseRelease(form->windowHandle(), button, {}, inWindow);
    }

    // What each cell shows: 1 to 15 the tiles, 0 the blank, 16 the final piece (when it
    // is not the blank's picture), -1 anything else.
    board::Layout boardState() const { return form->readBoard(); }

    // The cell that shows the blank tile.
    int blankCell() const
    {
        const board::Layout state = boardState();
        return int(std::find(state.begin(), state.end(), 0) - state.begin()) + 1;
    }

    // During play: the blank and tiles 1 to 15, each in exactly one cell.
    bool holdsEveryTileOnce() const
    {
        board::Layout sorted = boardState();
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 16; ++i)
            if (sorted[static_cast<std::size_t>(i)] != i)
                return false;
        return true;
    }

    // Where the window's frame lies once centred on its screen.
    QPoint centredFramePosition() const
    {
        const QSize screen = form->screen()->geometry().size();
        const QSize frame = form->frameGeometry().size();
        return {(screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2};
    }

    QAction *action(const char *name) const { return form->menuItem(name); }

    // Triggers a menu entry and runs its command, also one that waits for the event
    // loop (one that opens a dialog).
    void trigger(const char *name) const
    {
        action(name)->trigger();
        QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    }
    bool enabled(const char *name) const { return action(name)->isEnabled(); }

    // The style the program sets before its window exists.
    static bool useProgramStyle()
    {
        if (!qobject_cast<MenuBarStyle *>(QApplication::style()))
            QApplication::setStyle(new MenuBarStyle);
        return true;
    }

    QTemporaryDir lockFolder;
    bool style;
    RecordingPlayer *player;
    Sounds sounds;
    std::unique_ptr<Form15> form;
};

