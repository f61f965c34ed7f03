#pragma once

#include "pictures/Picture.h"
#include "toolkit/OpenFileDialog.h"
#include "toolkit/SingleInstance.h"
#include "window/BoardControls.h"

#include <QMainWindow>

#include <array>
#include <deque>
#include <functional>
#include <random>

class BoardAccessible;
class MenuBarKeys;
class PictureBox;
class QAction;
class QTimer;
class Sounds;
class WindowCentring;

// The main window: the board, the hidden holders of the tile pictures, the
// whole-picture box, the menu bar and the title marquee. A game's state is nothing
// but the properties of these controls and the five variables below.
class Form15 : public QMainWindow
{
    Q_OBJECT

public:
    explicit Form15(Sounds &sounds, const QString &instanceLockPath = SingleInstance::defaultLockPath());

    // The start-up sequence; it runs again at every Normal new game.
    void Form_Load();

    // True once the window has been unloaded; the program then ends.
    bool isUnloaded() const { return unloaded_; }
    // False when the start found another game running and it did not answer.
    bool runningGameAnswered() const { return runningGameAnswered_; }

    QString caption() const { return caption_; }
    int layoutIndex() const { return LayoutIndex; }
    int restartMark() const { return RestartMark; }
    int marqueeStep() const { return MarqueeStep; }
    int restoreMark() const { return RestoreMark; }
    const std::array<Picture, 3> &defaultPics() const { return DefaultPics; }

    // The window's background picture, drawn unscaled from the client area's corner.
    Picture backgroundPicture() const;

    PictureBox *cell(int k) const { return cells_.at(k - 1); }
    // Image17 (blank tile) to Image33 (final piece) by their number.
    PictureBox *holder(int number) const { return holders_.at(std::size_t(number - controls::BlankHolder)); }

    // What every cell shows, by picture identity (board::Blank, a tile, ...).
    board::Layout readBoard() const;
    PictureBox *image34() const { return image34_; }
    PictureBox *image35() const { return image35_; }
    // A menu entry by its name, as a test or a tool finds it.
    QAction *menuItem(const char *name) const;

    // The menus and entries whose state the commands change, held as they are made.
    struct MenuItems
    {
        QAction *fil, *ng, *bgs, *hlp; // the four menus
        QAction *rfr, *sup, *son, *soff;
    };
    OpenFileDialog &commonDialog() { return CommonDialog1; }

    // Replaces the warning message box, for tests.
    using MessageBox = std::function<void(const QString &title, const QString &text)>;
    void setMessageBox(MessageBox messageBox) { messageBox_ = std::move(messageBox); }

    // Puts a layout on the board: each cell takes the picture of the holder its entry names.
    void deal(const std::array<int, 16> &layout);

    // Commands and events, each doing its steps in a fixed order.
    void cellMouseDown(int k);
    void nor_Click();
    void sup_Click();
    void hlp2_Click();
    void Image35_MouseDown();
    void ex_Click();
    void abo_Click();
    void op_Click();
    void rfr_Click();
    void Timer1_Timer();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void fitMenuBar();
    void returnKeyboardToBoard();
    void takeKeyboardBack();
    void setCaption(const QString &caption);
    void setCellsEnabled(bool enabled);
    void centreOnScreen();
    void moveTile(int k);
    int shownBy(int k) const;
    int blankCell() const;
    void nameCell(int k);
    void announce(const QString &state);
    void DrawPreview();
    void CheckSolved(const board::Layout &layout);
    void showSizeWarning();
    void bringToFront();
    void bringModalForward();
    void unload();
    void Form_Unload();

    Sounds &sounds_;
    SingleInstance instance_;
    MenuItems items_{};
    MenuBarKeys *bar_ = nullptr;
    PictureBox *client_ = nullptr;
    BoardAccessible *accessible_ = nullptr;
    std::array<PictureBox *, 16> cells_{};
    std::array<PictureBox *, controls::FinalPieceHolder - controls::BlankHolder + 1> holders_{};
    PictureBox *image34_ = nullptr;
    PictureBox *image35_ = nullptr;
    QTimer *Timer1 = nullptr;
    WindowCentring *centring_ = nullptr;
    OpenFileDialog CommonDialog1;
    MessageBox messageBox_;
    std::mt19937 random_;
    QString caption_;
    bool unloaded_ = false;
    bool runningGameAnswered_ = true;
    bool moveUnderWay_ = false;
    std::deque<int> heldPresses_; // cells pressed while a move was under way

    qint32 LayoutIndex = 0;
    qint32 RestartMark = 0;
    qint32 MarqueeStep = 0;
    std::array<Picture, 3> DefaultPics; // elements 1 to 3: whole picture, background, blank tile
    qint16 RestoreMark = 0;
};
