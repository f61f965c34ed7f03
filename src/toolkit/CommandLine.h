#pragma once

#include <QString>

// What the command line asks for. The game takes no arguments; it answers --help
// and --version as programs on Linux do, without a display, and refuses anything
// else with a one-line message.
struct CommandLine
{
    enum class Action {
        Play,
        ShowHelp,
        ShowVersion,
        Refuse, // exit status 2, with `message` on standard error
    };
    Action action = Action::Play;
    QString message;
};

CommandLine readCommandLine(int argc, char *argv[]);

// The text --help prints; the manual page says the same.
QString usageText();

// The text --version prints.
QString versionText();

// While it lives, a platform that cannot open a window ends the process with one line
// on standard error and status 1, where Qt would print a page and abort with a core;
// the platform's own warnings meanwhile are kept off the terminal.
class PlatformStartGuard
{
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard &) = delete;
    PlatformStartGuard &operator=(const PlatformStartGuard &) = delete;

private:
    QtMessageHandler previous_;
};

// When the game would run on X but no X display can be reached, or the one reached
// does not answer within a few seconds: the one line that says so. Empty when the
// display answers or another platform is in use. A termination signal ends the
// process while it waits.
QString unreachableDisplay();
