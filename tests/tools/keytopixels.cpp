// Measures how long a key takes to show on the screen, for the screen reader tests:
// `keytopixels WINDOW X Y W H KEY...` presses each key through the XTest extension,
// held as a hand holds it, and prints the milliseconds from the press until the
// rectangle (window coordinates) shows other pixels than before, or "none" when it
// has not changed within ten seconds. A chord is written "Alt_L+p": its keys go down
// in that order and up in the other, timed from the last one's press. A key written
// "~KEY" is pressed and let go the same way but not timed (a screen reader's command
// that keeps it busy). WINDOW may be the root window, to see a menu's own window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> grab(Display *display, Window window, int x, int y, int w, int h)
{
    XImage *image = XGetImage(display, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
    XDestroyImage(image);
    return pixels;
}

std::vector<KeyCode> chordOf(Display *display, const char *spec)
{
    std::vector<KeyCode> codes;
    std::istringstream keys(spec);
    for (std::string key; std::getline(keys, key, '+');)
        codes.push_back(XKeysymToKeycode(display, XStringToKeysym(key.c_str())));
    return codes;
}

// All but the chord's last key, which is pressed by itself.
void pressModifiers(Display *display, const std::vector<KeyCode> &chord)
{
    for (std::size_t i = 0; i + 1 < chord.size(); ++i) {
        XTestFakeKeyEvent(display, chord[i], True, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

void release(Display *display, const std::vector<KeyCode> &chord)
{
    for (auto code = chord.rbegin(); code != chord.rend(); ++code) {
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
        XFlush(display);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s WINDOW X Y W H KEY...\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    for (int i = 6; i < argc; ++i) {
        const bool timed = argv[i][0] != '~';
        const std::vector<KeyCode> chord = chordOf(display, argv[i] + (timed ? 0 : 1));
        pressModifiers(display, chord);
        if (!timed) {
            XTestFakeKeyEvent(display, chord.back(), True, CurrentTime);
            XFlush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            release(display, chord);
            XSync(display, False);
            continue;
        }
        const std::vector<char> before = grab(display, window, x, y, w, h);
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(display, chord.back(), True, CurrentTime);
        XFlush(display);
        bool released = false;
        long shown = -1;
        while (Clock::now() - pressed < std::chrono::seconds(10)) {
            // Held for 80 ms, as a hand holds a key.
            if (!released && Clock::now() - pressed >= std::chrono::milliseconds(80)) {
                release(display, chord);
                released = true;
            }
            if (shown < 0 && grab(display, window, x, y, w, h) != before)
                shown = long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pressed).count());
            if (shown >= 0 && released)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (!released)
            release(display, chord);
        XSync(display, False);
        if (shown < 0)
            std::printf("none\n");
        else
            std::printf("%.1f\n", shown / 1000.0);
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
