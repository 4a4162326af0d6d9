// How long a program's event loop is held up, seen from outside: pings its
// window the way a window manager does (_NET_WM_PING, which the toolkit
// answers from the event loop) every few milliseconds, one at a time, and
// reports the longest wait for an answer.
//
// usage: bench_event_loop_stall <window id> <seconds>
// Prints "pings <n> median <ms> p99 <ms> longest <ms> unanswered <n>".
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <vector>

namespace {

constexpr double kIntervalMs = 5;
constexpr double kGiveUpMs = 5000;

double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <window id> <seconds>\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const double runMs = std::atof(argv[2]) * 1000;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(d);
    // The answer goes to the root window, to whoever listens there.
    XSelectInput(d, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);

    std::vector<double> waits;
    int unanswered = 0;
    const double start = monotonicMs();
    for (long serial = 1; monotonicMs() - start < runMs; ++serial) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = serial; // stands for the time stamp
        event.xclient.data.l[2] = long(window);
        const double sent = monotonicMs();
        XSendEvent(d, window, False, NoEventMask, &event);
        XFlush(d);
        bool answered = false;
        while (!answered && monotonicMs() - sent < kGiveUpMs) {
            while (XPending(d)) {
                XEvent reply;
                XNextEvent(d, &reply);
                if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                    Atom(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == serial)
                    answered = true;
            }
            if (!answered) {
                pollfd x{ConnectionNumber(d), POLLIN, 0};
                poll(&x, 1, 1);
            }
        }
        if (!answered) {
            ++unanswered; // the window is gone, or the program hangs
            break;
        }
        const double took = monotonicMs() - sent;
        waits.push_back(took);
        const double next = kIntervalMs - took;
        if (next > 0) {
            const timespec pause{0, long(next * 1e6)};
            nanosleep(&pause, nullptr);
        }
    }
    if (waits.empty()) {
        std::printf("pings 0 median -1 p99 -1 longest -1 unanswered %d\n", unanswered);
        return 0;
    }
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    std::printf("pings %zu median %.1f p99 %.1f longest %.1f unanswered %d\n", sorted.size(),
                sorted[sorted.size() / 2],
                sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)], sorted.back(),
                unanswered);
    return 0;
}
