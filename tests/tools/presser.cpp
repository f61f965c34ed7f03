// Sends real button presses through the XTest extension as fast as the X server
// takes them in, for the end-to-end tests: `presser COUNT X1 Y1 [X2 Y2 ...]` presses and
// releases button 1 COUNT times, at the given screen points in turn.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s COUNT X1 Y1 [X2 Y2 ...]\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const long count = std::atol(argv[1]);
    std::vector<std::pair<int, int>> points;
    for (int i = 2; i + 1 < argc; i += 2)
        points.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    for (long i = 0; i < count; ++i) {
        const auto [x, y] = points[std::size_t(i) % points.size()];
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        // A round trip now and then: the server takes in the presses as fast as it can,
        // without its input queue overflowing and dropping some.
        if (i % 32 == 31)
            XSync(display, False);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
