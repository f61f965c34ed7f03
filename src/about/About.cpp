/*
 * Builds a fixed-size dialog and animates a strip in it from a hidden picture that holds all the
 * frames one below another. The constructor creates the widgets and then calls Form_Load, which
 * centres them by their final widths. Activating the window starts the timer, each tick copies one
 * frame into the visible box, and OK stops the timer before closing the dialog. FrameIndex carries
 * the position from tick to tick.
 */
#include "about/About.h"

#include "Version.h"
#include "about/Credits.h"
#include "art/Art.h"
#include "toolkit/PictureBox.h"
#include "toolkit/WindowCentring.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int ClientWidth = 217;
constexpr int ClientHeight = 204;

const QString HomePage = QStringLiteral("kvadrix.example");

} // namespace

About::About(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Kvadrix - Version " KVADRIX_VERSION));
    // CustomizeWindowHint drops the default decorations, so only the title bar is asked for,
    // without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ClientWidth, ClientHeight);

    // Created bottom to top, so the strip lies over the logo's lower band.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Kvadrix logo"));
    Image1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1->setLineWidth(2);
    Image1->setPixmap(art::aboutPixmap(QStringLiteral("logo"), devicePixelRatioF()));
    Image1->setGeometry(8, 16, 193, 95);

    Picture1 = new PictureBox(QStringLiteral("Picture1"), this);
    Picture1->setBackColor(Qt::black);
    Picture1->setGeometry(18, 88, FrameWidth, FrameHeight);
    Picture1->setAccessibleName(QStringLiteral(KVADRIX_CREDIT_LINE)); // the strip's text, read as text

    Picture2 = new PictureBox(QStringLiteral("Picture2"), this);
    // Tall enough for the whole strip: 38 frames of 11 pixels, 418 in all. It is never shown and
    // serves only as the source for Timer1_Timer.
    Picture2->setGeometry(72, 88, FrameWidth, FrameHeight * FrameCount);
    Picture2->setPicture(art::aboutPicture(QStringLiteral("filmstrip")));
    Picture2->hide();

    Label2 = new QLabel(QStringLiteral("******** %1 *********").arg(HomePage), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAccessibleName(HomePage); // read without its frame of asterisks
    Label2->move(8, 130);
    // Has to precede Form_Load, which centres the label by this width.
    Label2->adjustSize();

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(56, 158, 97, 22);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &About::Command1_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // At 100 ms a frame, the 38 frames take 3.8 seconds.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &About::Timer1_Timer);

    new WindowCentring(this); // centred on the screen by the main window's rule, whenever shown
    Form_Load();
    Command1->setFocus();
}

void About::Form_Load()
{
    // Replaces only the x positions given in the constructor: the logo, 193 wide, goes to (217 -
    // 193) / 2 = 12.
    Label2->move((ClientWidth - Label2->width()) / 2, Label2->y());
    Image1->move((ClientWidth - Image1->width()) / 2, Image1->y());
    Command1->move((ClientWidth - Command1->width()) / 2, Command1->y());
    FrameIndex = 0;
}

void About::Form_Activate()
{
    // Starting a running timer would begin its interval anew, so a repeated activation leaves it
    // alone.
    if (!Timer1->isActive())
        Timer1->start();
}

void About::Timer1_Timer()
{
    // Frame 2 is read from row 22, and the last, frame 37, from row 407.
    Picture1->paintPicture(Picture2->picture(), 0, 0, QRect(0, FrameHeight * FrameIndex, FrameWidth, FrameHeight));
    ++FrameIndex;
    // Wrapping right after the increment keeps the index between 0 and 37 for the next tick.
    if (FrameIndex == FrameCount)
        FrameIndex = 0;
}

void About::Command1_Click()
{
    // The timer doesn't stop by itself when the dialog is hidden. FrameIndex is kept, so a later
    // activation goes on from the same frame.
    Form_Unload();
    accept();
}

void About::Form_Unload() { Timer1->stop(); }

bool About::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QDialog::event(event);
}

// Escape and the window manager's close request both end here: only OK closes.
void About::reject() {}
