// Records when the pointer moves, as a second X client sees it: every XInput2
// raw motion event on the root window (real devices and XTest alike), one
// line per event: receipt time in microseconds on the monotonic clock, and
// the server's own time stamp in milliseconds.
// With --poll it asks for the pointer position every millisecond instead and
// records each change (server time 0): that also sees warps, which send no
// raw events (xdotool's absolute mousemove is one).
//
// usage: bench_pointer_watch [--poll] <seconds> <output file>
// Prints "ready" on stdout once it listens.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

long long monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

long watchByPolling(Display* display, std::FILE* out, long long end) {
    long count = 0;
    int lastX = -1, lastY = -1;
    std::printf("ready\n");
    std::fflush(stdout);
    while (monotonicUs() < end) {
        Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
        if (lastX >= 0 && (x != lastX || y != lastY)) {
            std::fprintf(out, "%lld 0\n", monotonicUs());
            ++count;
        }
        lastX = x;
        lastY = y;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    const bool polling = argc == 4 && std::strcmp(argv[1], "--poll") == 0;
    if (argc != 3 && !polling) {
        std::fprintf(stderr, "usage: %s [--poll] <seconds> <output file>\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[argc - 2]);
    std::FILE* out = std::fopen(argv[argc - 1], "w");
    Display* display = XOpenDisplay(nullptr);
    if (!out || !display) {
        std::fprintf(stderr, "cannot open the output file or the X display\n");
        return 1;
    }
    if (polling) {
        const long count =
            watchByPolling(display, out, monotonicUs() + static_cast<long long>(seconds * 1e6));
        std::fclose(out);
        XCloseDisplay(display);
        std::fprintf(stderr, "pointer watch: %ld moves\n", count);
        return 0;
    }
    int opcode = 0, event = 0, error = 0, major = 2, minor = 1;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        std::fprintf(stderr, "the X server has no XInput 2\n");
        return 1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const long long end = monotonicUs() + static_cast<long long>(seconds * 1e6);
    pollfd pfd{ConnectionNumber(display), POLLIN, 0};
    long count = 0;
    for (long long now = monotonicUs(); now < end; now = monotonicUs()) {
        if (!XPending(display)) {
            poll(&pfd, 1, static_cast<int>((end - now) / 1000) + 1);
            continue;
        }
        XEvent ev;
        XNextEvent(display, &ev);
        const long long received = monotonicUs();
        XGenericEventCookie* cookie = &ev.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode ||
            !XGetEventData(display, cookie))
            continue;
        if (cookie->evtype == XI_RawMotion) {
            const auto* raw = static_cast<XIRawEvent*>(cookie->data);
            std::fprintf(out, "%lld %lu\n", received, raw->time);
            ++count;
        }
        XFreeEventData(display, cookie);
    }
    std::fclose(out);
    XCloseDisplay(display);
    std::fprintf(stderr, "pointer watch: %ld moves\n", count);
    return 0;
}
