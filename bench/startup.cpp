// Start-up benchmark: launches programs alternately on the X server in $DISPLAY and
// measures the time from exec to the first painted client pixel, and the resident
// memory half a second later.
//   startup ROUNDS NAME=COMMAND [NAME=COMMAND ...]   (a command may start with VAR=value)

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample
{
    // Stays at -1 when no painted window turned up within the time limit.
    double millis;
    long rssKiB;
};

// Gives 0 when the status file can't be opened or has no VmRSS line, as for a process that has
// already exited.
long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 for only-if-exists makes the server create a missing atom, so the name resolves even
    // before any program has used it.
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    free(reply);
    return a;
}

// A mapped top-level window of the process, its client area's first pixel painted.
bool painted(xcb_connection_t *c, xcb_window_t root, xcb_atom_t wmPid, pid_t pid)
{
    // Only direct children of the root are looked at, so the program's window has to sit there
    // itself, not inside a window manager's frame.
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return false;
    bool found = false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto *prop = xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // One 32-bit value was asked for, so a window without the property yields length 0 and is
        // passed over before the value is read.
        const bool ours = prop && xcb_get_property_value_length(prop) == 4 &&
                          *static_cast<uint32_t *>(xcb_get_property_value(prop)) == uint32_t(pid);
        free(prop);
        if (!ours)
            continue;
        auto *attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto *geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        // The size test keeps the sample point inside the window, and the server refuses to read
        // pixels from a window that isn't viewable.
        if (attrs && geo && attrs->map_state == XCB_MAP_STATE_VIEWABLE && geo->width >= 200 && geo->height >= 215) {
            // Ten rows below the top of the window's lowest 215: a height of 215 gives y = 10, a
            // height of 240 gives y = 35.
            const int16_t y = int16_t(geo->height - 215 + 10);
            auto *image = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, children[i], 10, y, 1, 1, ~0u), nullptr);
            if (image) {
                const uint8_t *p = xcb_get_image_data(image);
                // Black counts as not yet painted, so the pixel sampled must end up in another
                // colour. The length test comes first, as it guards the three reads.
                found = xcb_get_image_data_length(image) >= 3 && (p[0] | p[1] | p[2]) != 0;
                free(image);
            }
        }
        free(attrs);
        free(geo);
    }
    free(tree);
    return found;
}

// Polls painted() until it succeeds or ten seconds pass, then samples memory and ends the program
// before returning, so that runs don't overlap.
Sample runOnce(const std::string &command, xcb_connection_t *c, xcb_window_t root, xcb_atom_t wmPid)
{
    // Taken before the fork, so the time includes starting the shell and env.
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("exec env " + command + " >/dev/null 2>&1").c_str(), nullptr);
        _exit(127);
    }
    // `exec env` keeps the pid, so the window's _NET_WM_PID is the child's.
    Sample sample{-1, 0};
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (painted(c, root, wmPid, pid)) {
            sample.millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        // The pause bounds how finely the time is resolved, while keeping the polling from loading
        // the server and the processor.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Must come before the signal: once the process has ended, its memory figure is gone.
    sample.rssKiB = residentKiB(pid);
    kill(pid, SIGTERM);
    // Waits for the program to end and reaps it, so no zombie is left and the next run starts
    // without it.
    waitpid(pid, nullptr, 0);
    return sample;
}

// Takes a copy, as sorting would otherwise reorder the caller's samples. An even count gives the
// upper middle value: 1, 2, 3, 4 gives 3. No samples give zero.
template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup ROUNDS NAME=COMMAND...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup: no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");

    std::vector<std::string> names, commands;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the first '=' only: "a=X=1 prog" gives the name "a" and the command "X=1
        // prog". Without any '=', the whole argument serves as both, since npos + 1 wraps to 0.
        names.push_back(arg.substr(0, arg.find('=')));
        commands.push_back(arg.substr(arg.find('=') + 1));
    }
    std::vector<std::vector<double>> times(names.size());
    std::vector<std::vector<long>> memory(names.size());
    // Each round runs every program once, so a slow change in the machine's load is spread over
    // all of them.
    for (int round = 0; round < rounds; ++round)
        for (std::size_t p = 0; p < names.size(); ++p) {
            const Sample s = runOnce(commands[p], c, root, wmPid);
            times[p].push_back(s.millis);
            memory[p].push_back(s.rssKiB);
        }
    std::printf("%-28s %14s %14s %10s %10s\n", "program", "first paint ms", "resident KiB", "time x", "memory x");
    // The first program named is the baseline of both ratio columns.
    for (std::size_t p = 0; p < names.size(); ++p)
        std::printf("%-28s %14.1f %14ld %10.2f %10.2f\n", names[p].c_str(), median(times[p]), median(memory[p]),
                    median(times[p]) / median(times[0]), double(median(memory[p])) / double(median(memory[0])));
    xcb_disconnect(c);
    return 0;
}
