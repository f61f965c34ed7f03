/*
 * Turns the command line into an action with its message, and reports a display that cannot be
 * used in one line. unreachableDisplay() decides from the environment whether X would be used,
 * then lets tryDisplay() make a trial connection in a child process and wait a limited time for
 * its one-byte result. PlatformStartGuard covers the toolkit's own start by swapping in a message
 * handler that ends the process on a fatal message.
 */
#include "toolkit/CommandLine.h"

#include "Version.h"

#include <QCommandLineParser>
#include <QStringList>

#include "toolkit/TerminationSignals.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

CommandLine readCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() only records what it finds, where process() would print and exit by itself; the
    // checks below therefore decide the outcome, and their order matters: a stray argument is
    // refused even beside --help, and --help wins over --version.
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOptions({help, version});
    const QString tryHelp = QStringLiteral("; try 'kvadrix --help'");
    if (!parser.parse(arguments)) {
        // Fits the parser's sentence into ours: "Unknown option 'x'." becomes "kvadrix: unknown
        // option 'x'; try 'kvadrix --help'".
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
    // Ends without destructors or exit handlers, and before Qt would abort.
    std::_Exit(1);
}

} // namespace

PlatformStartGuard::PlatformStartGuard() : previous_(qInstallMessageHandler(&endOnFatal)) {}

// Puts back the handler found at construction, so guards that overlap must end in the reverse
// order of their making.
PlatformStartGuard::~PlatformStartGuard() { qInstallMessageHandler(previous_); }

namespace {

// Longer than any X server that answers at all takes to take a connection.
constexpr int DisplayAnswerMs = 5000;

enum class Display { Reached, Refused, Silent };

// Tried in a child process: the X library writes a refusing server's reason to
// standard error, which is the child's alone, and a server that takes the connection
// but never answers holds up only the child, which is given up. Called while the
// process has one thread, as fork() then needs.
Display tryDisplay()
{
    int result[2];
    if (::pipe2(result, O_CLOEXEC) != 0)
        return Display::Reached; // the toolkit's own connection then tells
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a parent ended by a signal takes it along
        // The parent may have ended before prctl() took effect, and then no signal would come; a
        // child already adopted by process 1 leaves by itself.
        if (::getppid() == 1)
            ::_exit(0);
        ::dup2(::open("/dev/null", O_WRONLY | O_CLOEXEC), STDERR_FILENO);
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const char reached = xcb_connection_has_error(connection) == 0;
        (void)!::write(result[1], &reached, 1);
        ::_exit(0);
    }
    ::close(result[1]);
    // Stays 1 when fork() fails: that counts as answered, so the result is Reached and the game
    // goes on to try for itself.
    char reached = 1;
    pollfd answer{result[0], POLLIN, 0};
    // The parent's write end is closed by now, so a child that dies without writing ends the wait
    // early: read() returns 0 and the result is Silent.
    const bool answered = child < 0 || (TerminationSignals::pollOrEnd(&answer, 1, DisplayAnswerMs) > 0 &&
                                        ::read(result[0], &reached, 1) == 1);
    ::close(result[0]);
    // The check matters: after a failed fork() `child` is -1, and kill() with -1 signals every
    // process it may.
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return !answered ? Display::Silent : reached ? Display::Reached : Display::Refused;
}

} // namespace

QString unreachableDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An unset platform counts as X unless WAYLAND_DISPLAY is set; the prefix test also takes
    // "xcb" followed by options.
    const bool onX = platform.isEmpty() ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") : platform.startsWith("xcb");
    if (!onX)
        return {};
    const QString display = qEnvironmentVariable("DISPLAY");
    switch (tryDisplay()) {
    case Display::Reached:
        return {};
    case Display::Refused:
        return QStringLiteral("kvadrix: cannot open display \"%1\"").arg(display);
    case Display::Silent:
        return QStringLiteral("kvadrix: display \"%1\" does not answer").arg(display);
    }
    return {};
}
