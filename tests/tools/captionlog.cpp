// Writes down every caption any client of the X server gives a window, for the
// end-to-end tests: one line a change, "WINDOW WM_NAME caption" or
// "WINDOW _NET_WM_NAME caption", and "WINDOW map" when the window is mapped, WINDOW in
// hexadecimal as xwininfo gives it. The server's RECORD extension hands over the
// requests themselves, in the order the server took them in, and keeps them for this
// program however late it reads: a caption that stood for a moment while this program
// was held up is still written down. "ready" comes first, once the recording runs.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Atoms {
    Atom wmName;
    Atom netWmName;
};

std::uint32_t word(const unsigned char *bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A ChangeProperty request replacing a caption, or a MapWindow request.
void print(const Atoms &atoms, const unsigned char *request, std::size_t size)
{
    if (size < 8)
        return;
    // A big request gives its length in an extra word after the usual header.
    const std::size_t skip = (request[2] == 0 && request[3] == 0) ? 4 : 0;
    const std::uint32_t window = word(request + 4 + skip);
    if (request[0] == X_MapWindow) {
        std::printf("%#x map\n", window);
    } else if (request[0] == X_ChangeProperty && request[1] == PropModeReplace && size >= 24 + skip) {
        const std::uint32_t property = word(request + 8 + skip);
        const std::uint32_t length = word(request + 20 + skip);
        const char *name = property == atoms.wmName      ? "WM_NAME"
                           : property == atoms.netWmName ? "_NET_WM_NAME"
                                                         : nullptr;
        if (!name || request[16 + skip] != 8 || 24 + skip + length > size)
            return;
        std::printf("%#x %s %.*s\n", window, name, static_cast<int>(length),
                    reinterpret_cast<const char *>(request + 24 + skip));
    }
    std::fflush(stdout);
}

void intercepted(XPointer closure, XRecordInterceptData *data)
{
    if (data->category == XRecordStartOfData) {
        std::printf("ready\n");
        std::fflush(stdout);
    } else if (data->category == XRecordFromClient) {
        print(*reinterpret_cast<const Atoms *>(closure), data->data, std::size_t(data->data_len) * 4);
    }
    XRecordFreeData(data);
}

} // namespace

int main()
{
    // The recording takes a connection of its own; the other one sets it up.
    Display *control = XOpenDisplay(nullptr);
    Display *recording = XOpenDisplay(nullptr);
    if (!control || !recording) {
        std::fprintf(stderr, "captionlog: cannot open the display\n");
        return 1;
    }
    Atoms atoms{XInternAtom(control, "WM_NAME", False), XInternAtom(control, "_NET_WM_NAME", False)};
    XRecordRange *ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
    ranges[0]->core_requests.first = ranges[0]->core_requests.last = X_ChangeProperty;
    ranges[1]->core_requests.first = ranges[1]->core_requests.last = X_MapWindow;
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, ranges, 2);
    XSync(control, False);
    for (XRecordRange *range : ranges)
        XFree(range);
    if (!context) {
        std::fprintf(stderr, "captionlog: the X server does not record\n");
        return 1;
    }
    if (!XRecordEnableContext(recording, context, intercepted, reinterpret_cast<XPointer>(&atoms))) {
        std::fprintf(stderr, "captionlog: the recording did not start\n");
        return 1;
    }
    return 0;
}
