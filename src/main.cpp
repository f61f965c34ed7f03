#include "Version.h"
#include "sound/EffectPlayer.h"
#include "sound/Sounds.h"
#include "toolkit/CommandLine.h"
#include "toolkit/KeyForwarder.h"
#include "toolkit/TerminationSignals.h"
#include "toolkit/X11.h"
#include "window/Form15.h"
#include "window/MenuBarStyle.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <utility>

int main(int argc, char *argv[])
{
    const CommandLine command = readCommandLine(argc, argv);
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::fputs(qPrintable(versionText()), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "%s\n", qPrintable(command.message));
        return 2;
    case CommandLine::Action::Play:
        break;
    }

    // On a Wayland desktop the game runs through XWayland, where a window may still
    // place itself and so open centred. A platform the user chose wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // What SDL does not tell the sound server itself: the desktop entry's icon and the
    // event role, which puts the effects under the desktop's "system sounds" volume.
    // Set while the process has one thread, as the environment must be.
    for (const auto &[name, value] : {std::pair{"PULSE_PROP_application.icon_name", KVADRIX_APP_ID},
                                      std::pair{"PULSE_PROP_media.role", "event"}})
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);

    // Before Qt or SDL start threads of their own; the signals are handled once the
    // window exists.
    TerminationSignals::block();

    // Qt would abort the process, core and all, when the display cannot be reached.
    if (const QString problem = unreachableDisplay(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }

    // The window's class, by which a desktop shell finds its launcher (the desktop
    // entry's StartupWMClass), whatever name the program was started by.
    QCoreApplication::setApplicationName(QStringLiteral("kvadrix"));
    std::optional<PlatformStartGuard> platformStart(std::in_place);
    KeyForwardingApplication app(argc, argv);
    platformStart.reset();
    QApplication::setStyle(new MenuBarStyle); // before any widget, so no other style is made
    QGuiApplication::setDesktopFileName(QStringLiteral(KVADRIX_APP_ID));

    auto player = std::make_unique<EffectPlayer>();
    EffectPlayer *device = player.get();
    Sounds sounds(std::move(player));

    Form15 form(sounds);
    form.Form_Load();
    if (form.isUnloaded() && !form.runningGameAnswered()) {
        std::fputs("kvadrix: the running game does not answer\n", stderr);
        return 1;
    }
    if (form.isUnloaded())
        return 0;
    tieToDesktopEntry(&form, KVADRIX_APP_ID);
    form.show();
    // Closing the window runs Form_Unload; quitting also ends any dialog's own loop.
    const TerminationSignals termination([&form] {
        form.close();
        QCoreApplication::exit(0);
    });

    // The audio device opens once the window is up, never before the first paint.
    QTimer::singleShot(250, &form, [device] { device->prepare(); });
    return app.exec();
}
