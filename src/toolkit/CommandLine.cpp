#include "toolkit/CommandLine.h"

#include "Version.h"

#include <QCommandLineParser>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

CommandLine readCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOptions({help, version});
    const QString tryHelp = QStringLiteral("; try 'kvadrix --help'");
    if (!parser.parse(arguments)) {
        QString error = parser.errorText();
        error[0] = error[0].toLower();
        error.chop(error.endsWith('.') ? 1 : 0);
        return {CommandLine::Action::Refuse, QStringLiteral("kvadrix: ") + error + tryHelp};
    }
    if (!parser.positionalArguments().isEmpty())
        return {CommandLine::Action::Refuse,
                QStringLiteral("kvadrix: unexpected argument '%1'").arg(parser.positionalArguments().first()) + tryHelp};
    if (parser.isSet(help))
        return {CommandLine::Action::ShowHelp, {}};
    if (parser.isSet(version))
        return {CommandLine::Action::ShowVersion, {}};
    return {};
}

QString usageText()
{
    return QStringLiteral("Usage: kvadrix [OPTION]\n"
                          "A sliding-tile puzzle of the fifteen kind.\n"
                          "\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n"
                          "\n"
                          "With no option the game starts. When it runs already, the running\n"
                          "game comes to the front and the new one ends.\n");
}

QString versionText() { return QStringLiteral("kvadrix " KVADRIX_VERSION "\n"); }

namespace {

void endOnFatal(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type != QtFatalMsg)
        return;
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty())
        platform = "xcb";
    std::fprintf(stderr, "kvadrix: cannot open a window on the \"%s\" platform\n", platform.constData());
    std::_Exit(1);
}

} // namespace

PlatformStartGuard::PlatformStartGuard() : previous_(qInstallMessageHandler(&endOnFatal)) {}

PlatformStartGuard::~PlatformStartGuard() { qInstallMessageHandler(previous_); }

QString unreachableDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool onX = platform.isEmpty() ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") : platform.startsWith("xcb");
    if (!onX)
        return {};
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached ? QString() : QStringLiteral("kvadrix: cannot open display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
}
