#include "window/Form15.h"

#include "about/About.h"
#include "art/Art.h"
#include "board/Marquee.h"
#include "pictures/PictureFile.h"
#include "pictures/Pieces.h"
#include "sound/Sounds.h"
#include "toolkit/DialogAccessible.h"
#include "toolkit/ScreenPixels.h"
#include "toolkit/PictureBox.h"
#include "toolkit/WindowCaption.h"
#include "toolkit/WindowCentring.h"
#include "window/BoardAccessible.h"
#include "window/MenuBarKeys.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

// A tile drawing and a piece of a player's picture each fill a cell exactly.
static_assert(controls::CellSize == art::BoardPictureSize && controls::CellSize == PieceSize);

namespace {

constexpr int ClientWidth = 217;
constexpr int ClientHeight = 215;
constexpr int MinimumMenuPixels = 8; // the smallest menu font still read comfortably
const QColor Navy(0, 0, 128);
const QColor Blue(0, 0, 255);

const QString PictureFilter =
    QStringLiteral("Images - 200x200 pixels (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif;*.jpe;*.jpeg");
const QString SizeWarningTitle = QStringLiteral("Warning!!!");
const QString SizeWarningText = QStringLiteral("Image size must be: 200 x 200 pixels.  \r\nIMAGE NOT LOADED!");

enum class CheckMark { None, Off, On };

using HeldItem = QAction *Form15::MenuItems::*; // where an entry is held, if anywhere

// How an entry's command runs once the entry is triggered.
enum class Run {
    AtOnce,
    // From the event loop, once the trigger has returned: the command opens a modal
    // dialog whose own loop would otherwise hold up whoever triggered the entry (a
    // screen reader waits for the reply to its activation).
    AfterTrigger,
};

struct MenuEntry
{
    const char *name;
    const char *caption;
    bool enabled;
    CheckMark mark;
    void (Form15::*command)();
    HeldItem held;
    Run run = Run::AtOnce;
};

struct TopMenu
{
    const char *name;
    const char *caption;
    HeldItem held;
    std::vector<MenuEntry> entries;
};

using Items = Form15::MenuItems;

// The menu bar as the window is created; a caption "-" is a separator.
const std::vector<TopMenu> &menuTable()
{
    static const std::vector<TopMenu> table = {
        {"fil", "&Puzzle", &Items::fil,
         {{"op", "&Open", true, CheckMark::None, &Form15::op_Click, nullptr, Run::AfterTrigger},
          {"rfr", "&Close", false, CheckMark::None, &Form15::rfr_Click, &Items::rfr},
          {"mnLin1", "-", true, CheckMark::None, nullptr, nullptr},
          {"ex", "&Exit", true, CheckMark::None, &Form15::ex_Click, nullptr}}},
        {"ng", "Ne&w game", &Items::ng,
         {{"nor", "&Normal", true, CheckMark::None, &Form15::nor_Click, nullptr},
          {"sup", "&Super Hard", true, CheckMark::None, &Form15::sup_Click, &Items::sup}}},
        {"bgs", "&BGSound", &Items::bgs,
         {{"aicv", "Absent in current version", true, CheckMark::None, nullptr, nullptr},
          {"son", "Sound o&n", true, CheckMark::On, nullptr, &Items::son},
          {"soff", "Sound o&ff", true, CheckMark::Off, nullptr, &Items::soff}}},
        {"hlp", "&Help", &Items::hlp,
         {{"hlp2", "He&lp", true, CheckMark::None, &Form15::hlp2_Click, nullptr},
          {"mnLin2", "-", true, CheckMark::None, nullptr, nullptr},
          {"abo", "&About", true, CheckMark::None, &Form15::abo_Click, nullptr, Run::AfterTrigger}}},
    };
    return table;
}

// The program's folder of sample pictures: next to the executable in a build,
// under the data folder once installed.
QString puzzlesFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString beside = programFolder + QStringLiteral("/Puzzles");
    if (QDir(beside).exists())
        return beside;
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("/" KVADRIX_INSTALLED_PUZZLES));
    return QDir(installed).exists() ? installed : QString();
}

// The hourglass from the moment it is set until the operation ends, on every path.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

Form15::Form15(Sounds &sounds, const QString &instanceLockPath) : sounds_(sounds), instance_(instanceLockPath)
{
    setObjectName(QStringLiteral("Form15"));
    // The newest factory is asked first: the last one hands on every other's interface.
    for (QAccessible::InterfaceFactory factory : {BoardAccessible::factory, dialogAccessibleFactory, screenPixelsFactory}) {
        QAccessible::removeFactory(factory); // once, however many windows
        QAccessible::installFactory(factory);
    }
    setAccessibleName(titleWord());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(art::windowIcon(devicePixelRatioF()));

    client_ = new PictureBox(QStringLiteral("Form15Client"), this);
    accessible_ = new BoardAccessible(client_); // before anything asks what the board is
    client_->setFixedSize(ClientWidth, ClientHeight);
    client_->setAccessibleName(QStringLiteral("Board"));
    // The board holds the keyboard focus, so that it comes back to the board when a
    // menu chosen by its keys closes; its keys go on to the window (keyPressEvent).
    client_->setFocusPolicy(Qt::StrongFocus);
    client_->setBackColor(Navy);
    client_->setPicture(Picture::fromVector(art::background()));
    setCentralWidget(client_);
    client_->setFocus();

    centring_ = new WindowCentring(this);
    createControls();
    createMenus();
    fitMenuBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &Form15::Timer1_Timer);
    Timer1->start();

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    setCaption(QString());
}

void Form15::createControls()
{
    // Created bottom to top: the cells, the holders, then the two whole-picture
    // boxes, the overlay above every cell.
    for (int k = 1; k <= board::CellCount; ++k) {
        auto *box = new PictureBox(QStringLiteral("Image%1").arg(k), client_);
        box->setGeometry(controls::cellLeft(k), controls::cellTop(k), controls::CellSize, controls::CellSize);
        box->setBackColor(Navy);
        connect(box, &PictureBox::mouseDown, this, [this, k] { cellMouseDown(k); });
        connect(box, &PictureBox::pictureChanged, this, [this, k] { nameCell(k); });
        cells_[static_cast<std::size_t>(k - 1)] = box;
        accessible_->setCell(k, box);
    }
    const auto makeHolder = [this](int number, const QColor &back, const Picture &picture) {
        auto *box = new PictureBox(QStringLiteral("Image%1").arg(number), client_);
        box->resize(controls::CellSize, controls::CellSize);
        box->setBackColor(back);
        box->setPicture(picture);
        box->hide();
        holders_[static_cast<std::size_t>(number - controls::BlankHolder)] = box;
    };
    makeHolder(controls::BlankHolder, Navy, art::boardPicture(QStringLiteral("blank")));
    for (int tile = 1; tile <= 15; ++tile)
        makeHolder(controls::tileHolder(tile), Blue, art::boardPicture(QStringLiteral("tile%1").arg(tile, 2, 10, QLatin1Char('0'))));

    const auto makeWholePictureBox = [this](const QString &name, const QColor &back) {
        auto *box = new PictureBox(name, client_);
        box->setGeometry(controls::BoardLeft, controls::BoardTop, controls::BoardSize, controls::BoardSize);
        box->setBackColor(back);
        box->setAutoSize(true);
        return box;
    };
    image34_ = makeWholePictureBox(QStringLiteral("Image34"), QColor(192, 192, 255));
    image35_ = makeWholePictureBox(QStringLiteral("Image35"), QColor(255, 192, 255));
    // Handed over first: naming or hiding a widget makes the toolkit ask what it is.
    accessible_->setOverlay(image35_);
    image35_->setAccessibleName(QStringLiteral("Whole picture"));
    image34_->hide();
    image35_->hide();
    connect(image35_, &PictureBox::mouseDown, this, &Form15::Image35_MouseDown);
    makeHolder(controls::FinalPieceHolder, Blue, Picture());
}

void Form15::createMenus()
{
    bar_ = new MenuBarKeys(this);
    setMenuBar(bar_);
    connect(bar_, &MenuBarKeys::keyboardReleased, this, &Form15::returnKeyboardToBoard);
    for (const TopMenu &top : menuTable()) {
        QMenu *menu = bar_->addMenu(QString::fromLatin1(top.caption));
        menu->setObjectName(QString::fromLatin1(top.name));
        menu->setAccessibleName(QString::fromLatin1(top.caption).remove(QLatin1Char('&')));
        menu->menuAction()->setObjectName(QString::fromLatin1(top.name));
        items_.*top.held = menu->menuAction();
        // Once the menu has closed and the bar has done with it, the board takes the
        // keyboard back, and with it the bar leaves its keyboard mode.
        connect(menu, &QMenu::aboutToHide, this, &Form15::returnKeyboardToBoard, Qt::QueuedConnection);
        for (const MenuEntry &entry : top.entries) {
            const bool separator = qstrcmp(entry.caption, "-") == 0;
            auto *action = new QAction(separator ? QString() : QString::fromLatin1(entry.caption), menu);
            action->setObjectName(QString::fromLatin1(entry.name));
            action->setSeparator(separator);
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.mark != CheckMark::None);
            action->setChecked(entry.mark == CheckMark::On);
            if (entry.command && entry.run == Run::AtOnce)
                connect(action, &QAction::triggered, this, entry.command);
            if (entry.command && entry.run == Run::AfterTrigger)
                connect(
                    action, &QAction::triggered, this,
                    [this, action, menu, command = entry.command] {
                        // A command runs only while its menu and entry can be chosen.
                        if (action->isEnabled() && menu->menuAction()->isEnabled() && !unloaded_)
                            (this->*command)();
                    },
                    Qt::QueuedConnection);
            if (entry.held)
                items_.*entry.held = action;
            menu->addAction(action);
        }
    }
}

void Form15::fitMenuBar()
{
    // All four menus must stay on the bar at the window's narrow width. The program's
    // style (MenuBarStyle) keeps the items narrow; under any other style, or where
    // that is not enough, the font is made smaller.
    QMenuBar *bar = menuBar();
    QFont font = bar->font();
    const int wide = bar->sizeHint().width();
    const int pixels = QFontInfo(font).pixelSize();
    if (wide <= ClientWidth || pixels <= MinimumMenuPixels)
        return; // a font at the smallest size already is never made larger
    // Only the captions narrow with the font's pixel size; the items' margins stay.
    // Going straight to the size that should fit loads one more font, where trying
    // size after size would load one a step.
    const QFontMetricsF metrics(font);
    qreal text = 0;
    for (const QAction *menu : bar->actions())
        text += metrics.horizontalAdvance(QString(menu->text()).remove(QLatin1Char('&')));
    int fits = int(std::floor(pixels * (ClientWidth - (wide - text)) / text));
    fits = std::clamp(fits, MinimumMenuPixels, pixels - 1);
    do {
        font.setPixelSize(fits);
        bar->setFont(font);
    } while (bar->sizeHint().width() > ClientWidth && --fits >= MinimumMenuPixels);
}

// When a dialog closes amid keys a screen reader holds up (a typed path's Return), the
// window system can keep this window as the one with the keyboard while the toolkit
// has taken its activation away with the dialog, and tells nothing more: the board
// would never take the keyboard back, and the reader would hear nothing more of the
// game. The window takes its activation back itself once a dialog is gone.
void Form15::takeKeyboardBack()
{
    if (unloaded_)
        return;
    if (!isActiveWindow() && QGuiApplication::focusWindow() == windowHandle()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
    }
    client_->setFocus(Qt::ActiveWindowFocusReason);
}

void Form15::returnKeyboardToBoard()
{
    if (QApplication::activePopupWidget() || bar_->heldGreyed())
        return; // another menu of the bar opened meanwhile, or the bar holds a greyed one
    client_->setFocus(Qt::OtherFocusReason);
}

QAction *Form15::menuItem(const char *name) const { return findChild<QAction *>(QString::fromLatin1(name)); }

Picture Form15::backgroundPicture() const { return client_->picture(); }

void Form15::setCaption(const QString &caption)
{
    caption_ = caption;
    setExactCaption(this, caption);
}

void Form15::setCellsEnabled(bool enabled)
{
    for (PictureBox *box : cells_)
        box->setEnabled(enabled);
}

void Form15::Form_Load()
{
    const bool firstRun = RestartMark != 5;
    if (instance_.anotherIsRunning()) {
        runningGameAnswered_ = instance_.askRunningToShow();
        unload();
        return;
    }
    if (firstRun)
        instance_.listenForShowRequests([this] { bringToFront(); });
    items_.son->setEnabled(false);
    items_.soff->setEnabled(false);
    if (firstRun) {
        if (const QString folder = puzzlesFolder(); !folder.isEmpty())
            QDir::setCurrent(folder);
        holder(controls::FinalPieceHolder)->setPicture(holder(controls::BlankHolder)->picture());
    }
    DrawPreview();
    if (firstRun) {
        DefaultPics[0] = image35_->image();
        DefaultPics[1] = client_->picture();
        DefaultPics[2] = holder(controls::BlankHolder)->image();
    }
    centreOnScreen();
    items_.ng->setEnabled(false);
    random_.seed(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    if (firstRun)
        LayoutIndex = board::firstLayoutIndex(random_() / 4294967296.0);
    deal(board::NormalLayouts.at(static_cast<std::size_t>(LayoutIndex)));
    announce(QString());
}

void Form15::centreOnScreen()
{
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    centring_->centre();
}

void Form15::deal(const board::Layout &layout)
{
    for (int k = 1; k <= board::CellCount; ++k)
        cell(k)->setPicture(holder(controls::tileHolder(layout[static_cast<std::size_t>(k - 1)]))->picture());
}

int Form15::shownBy(int k) const
{
    const Picture shown = cell(k)->picture();
    if (shown == holder(controls::BlankHolder)->picture())
        return board::Blank;
    for (int tile = 1; tile <= 15; ++tile)
        if (shown == holder(controls::tileHolder(tile))->picture())
            return tile;
    return shown == holder(controls::FinalPieceHolder)->picture() ? board::FinalPiece : board::Unknown;
}

board::Layout Form15::readBoard() const
{
    board::Layout state{};
    for (int k = 1; k <= board::CellCount; ++k)
        state[std::size_t(k - 1)] = shownBy(k);
    return state;
}

// The cell that shows the blank, 0 for none: where a key slides a tile to, found
// without reading the whole board, which the move then reads.
int Form15::blankCell() const
{
    const Picture blank = holder(controls::BlankHolder)->picture();
    for (int k = 1; k <= board::CellCount; ++k)
        if (cell(k)->picture() == blank)
            return k;
    return 0;
}

// What a screen reader says of a cell: the tile it holds.
void Form15::nameCell(int k)
{
    const int shown = shownBy(k);
    QString name;
    if (shown == board::Blank)
        name = QStringLiteral("Blank");
    else if (shown == board::FinalPiece)
        name = QStringLiteral("Final piece");
    else if (shown != board::Unknown)
        name = (items_.rfr->isEnabled() ? QStringLiteral("Piece %1") : QStringLiteral("Tile %1")).arg(shown);
    cell(k)->setAccessibleName(name);
}

// A screen reader hears the board's state change through its description.
void Form15::announce(const QString &state) { accessible_->showState(state); }

void Form15::DrawPreview()
{
    for (int i = 0; i < PieceCount; ++i)
        image35_->paintPicture(holder(controls::tileHolder(1) + i)->picture(), pieceRect(i).left(), pieceRect(i).top(),
                               QRect(0, 0, PieceSize, PieceSize));
}

void Form15::cellMouseDown(int k)
{
    // A press that reaches a cell while a move is under way (through the move sound's
    // yield, from a posted or an accessible event) waits until that move and its solved
    // test are complete. Moves never nest, and each one sees the board as the one
    // before it left it. Every way of pressing a cell (mouse, arrow key, screen reader)
    // comes here, and here alone a locked board is told apart.
    heldPresses_.push_back(k);
    if (moveUnderWay_)
        return;
    moveUnderWay_ = true;
    while (!heldPresses_.empty() && !unloaded_) {
        const int next = heldPresses_.front();
        heldPresses_.pop_front();
        if (cell(next)->isEnabled()) // a board locked meanwhile takes no held press
            moveTile(next);
    }
    heldPresses_.clear();
    moveUnderWay_ = false;
}

void Form15::moveTile(int k)
{
    // The board is read once, and the solved test takes the layout this move left: the
    // exchange is complete before the move sound yields, and whatever runs in the yield
    // leaves that move's result to be judged.
    board::Layout layout = readBoard();
    if (const std::optional<board::Slide> slide = board::press(layout, k)) {
        cell(slide->to)->setPicture(cell(slide->from)->picture());
        cell(slide->from)->setPicture(holder(controls::BlankHolder)->picture());
        std::swap(layout[std::size_t(slide->to - 1)], layout[std::size_t(slide->from - 1)]);
        accessible_->movedInto(slide->to); // a screen reader says the tile that moved
        sounds_.PlaySnd(61, Sounds::Yield::AllButUserInput);
        if (unloaded_)
            return;
    }
    CheckSolved(layout);
}

void Form15::CheckSolved(const board::Layout &layout)
{
    if (!board::isSolved(layout))
        return;
    cell(16)->setPicture(holder(controls::FinalPieceHolder)->picture());
    items_.son->setChecked(false);
    items_.soff->setChecked(true);
    items_.ng->setEnabled(true);
    items_.sup->setEnabled(true);
    items_.bgs->setEnabled(false);
    items_.fil->setEnabled(false);
    items_.hlp->setEnabled(false);
    Timer1->stop();
    setCaption(titleWord());
    setCellsEnabled(false);
    announce(QStringLiteral("Solved"));
}

void Form15::nor_Click()
{
    RestartMark = 5;
    LayoutIndex = board::nextLayoutIndex(LayoutIndex);
    Form_Load();
    if (unloaded_)
        return;
    items_.bgs->setEnabled(true);
    items_.fil->setEnabled(true);
    items_.hlp->setEnabled(true);
    items_.ng->setEnabled(false);
    setCellsEnabled(true);
    sounds_.PlaySnd(62);
}

void Form15::sup_Click()
{
    items_.bgs->setEnabled(true);
    items_.sup->setEnabled(false);
    items_.fil->setEnabled(true);
    items_.hlp->setEnabled(true);
    setCellsEnabled(true);
    deal(board::SuperHardLayout);
    announce(QString());
    sounds_.PlaySnd(63);
}

void Form15::hlp2_Click()
{
    items_.fil->setEnabled(false);
    items_.bgs->setEnabled(false);
    items_.hlp->setEnabled(false);
    image35_->show();
    announce(QStringLiteral("Whole picture shown"));
    sounds_.StopSnd();
    sounds_.PlaySnd(64);
}

void Form15::Image35_MouseDown()
{
    items_.fil->setEnabled(true);
    items_.bgs->setEnabled(true);
    items_.hlp->setEnabled(true);
    image35_->hide();
    announce(QString());
    sounds_.StopSnd();
    sounds_.PlaySnd(64);
}

void Form15::ex_Click() { close(); }

void Form15::abo_Click()
{
    {
        About about(this); // transient for the main window, so the manager keeps them together
        about.exec();
    }
    takeKeyboardBack();
}

void Form15::op_Click()
{
    const bool restoring = RestoreMark == 5;
    if (!restoring) {
        const std::optional<QString> file = CommonDialog1.chooseExistingFile(this, PictureFilter);
        takeKeyboardBack();
        if (!file)
            return; // cancelled
        // The size comes from the file's checked header: a picture of another size
        // is never decoded.
        const PictureRead read = readPictureFile(*file, QSize(controls::BoardSize, controls::BoardSize),
                                                 holder(controls::tileHolder(1))->backColor());
        if (read.status == PictureRead::Status::Unreadable)
            return;
        if (read.status == PictureRead::Status::WrongSize) {
            showSizeWarning();
            image34_->setPicture(Picture::empty());
            return;
        }
        image34_->setPicture(Picture::fromImage(read.image));
    }
    const WaitCursor hourglass;
    // All sixteen pieces exist before any holder changes, so a failure leaves the
    // tiles, the menus and the game as they were.
    const auto pieces = cutIntoPieces(image34_->picture(), holder(controls::tileHolder(1))->backColor());
    if (!pieces)
        return;
    if (!restoring)
        items_.rfr->setEnabled(true);
    for (int i = 0; i < PieceCount; ++i)
        holder(controls::tileHolder(1) + i)->setPicture((*pieces)[static_cast<std::size_t>(i)]);
    image35_->setPicture(image34_->image());
    if (!restoring) {
        client_->setPicture(Picture::empty());
        holder(controls::BlankHolder)->setPicture(Picture::empty());
    }
    nor_Click();
}

void Form15::rfr_Click()
{
    items_.rfr->setEnabled(false);
    RestoreMark = 5;
    image34_->setPicture(DefaultPics[0]);
    client_->setPicture(DefaultPics[1]);
    holder(controls::BlankHolder)->setPicture(DefaultPics[2]);
    op_Click();
    if (unloaded_)
        return;
    RestoreMark = 0;
}

void Form15::showSizeWarning()
{
    if (messageBox_) {
        messageBox_(SizeWarningTitle, SizeWarningText);
        return;
    }
    QString shown = SizeWarningText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    {
        QMessageBox box(QMessageBox::Critical, SizeWarningTitle, shown, QMessageBox::Ok, this);
        box.exec();
    }
    takeKeyboardBack();
}

void Form15::Timer1_Timer()
{
    MarqueeStep = nextMarqueeStep(MarqueeStep);
    setCaption(marqueeFrame(MarqueeStep));
}

namespace {

// The direction an arrow key slides a tile; nothing for any other key.
std::optional<board::Direction> arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return board::Direction::Up;
    case Qt::Key_Down:
        return board::Direction::Down;
    case Qt::Key_Left:
        return board::Direction::Left;
    case Qt::Key_Right:
        return board::Direction::Right;
    default:
        return std::nullopt;
    }
}

} // namespace

// The keyboard plays as the mouse does: an arrow is a mouse-down on the tile it
// slides, and while the whole picture is shown, a key that a player would try to
// leave it with is a mouse-down on the picture (its menus are greyed then).
void Form15::keyPressEvent(QKeyEvent *event)
{
    const std::optional<board::Direction> direction = arrowDirection(event->key());
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const bool leavesOverlay = direction || event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space ||
                               event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (plain && image35_->isVisible() && leavesOverlay) {
        Image35_MouseDown();
        return;
    }
    if (plain && direction) {
        if (const int k = board::cellSlidingTowards(blankCell(), *direction); k != 0)
            cellMouseDown(k);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Form15::changeEvent(QEvent *event)
{
    // A manager may let a player minimise a modal box on its own (openbox does); the
    // main window, blocked behind it, would then seem frozen. Restoring or activating
    // the main window brings the box back in front.
    const bool restored = event->type() == QEvent::WindowStateChange && !isMinimized();
    if (restored || (event->type() == QEvent::ActivationChange && isActiveWindow()))
        bringModalForward();
    QMainWindow::changeEvent(event);
}

// A later start of the game asks the running one to show itself.
void Form15::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    bringModalForward();
}

void Form15::bringModalForward()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == this)
        return;
    if (modal->isMinimized())
        modal->showNormal();
    modal->raise();
    modal->activateWindow();
}

void Form15::closeEvent(QCloseEvent *event)
{
    unload();
    event->accept();
}

void Form15::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Form_Unload();
    Timer1->stop();
    hide();
}

void Form15::Form_Unload() { sounds_.StopSnd(); }
