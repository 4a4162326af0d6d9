// Starts a program and reports how long it takes until one of its top-level
// windows is mapped and viewable, found through the window manager's client
// list (_NET_CLIENT_LIST) and the window's _NET_WM_PID. The program keeps
// running in a process group of its own after this helper exits.
//
// usage: bench_window_shown <timeout seconds> <program> [args...]
// Prints "<pid> <milliseconds> <window id>" (milliseconds -1 on time-out).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The value of a 32-bit list property, or nothing.
unsigned long* listProperty(Display* d, Window w, Atom name, Atom type, unsigned long& count) {
    Atom actual = None;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) != Success ||
        actual != type || format != 32) {
        if (data)
            XFree(data);
        count = 0;
        return nullptr;
    }
    return reinterpret_cast<unsigned long*>(data);
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
} // windows may vanish meanwhile

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <timeout seconds> <program> [args...]\n", argv[0]);
        return 2;
    }
    const double timeoutMs = std::atof(argv[1]) * 1000;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);

    const double start = monotonicMs();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (pid < 0)
        return 1;

    while (monotonicMs() - start < timeoutMs) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            break; // the program ended before showing a window
        unsigned long n = 0;
        unsigned long* clients = listProperty(d, DefaultRootWindow(d), clientList, XA_WINDOW, n);
        for (unsigned long i = 0; i < n; ++i) {
            unsigned long k = 0;
            unsigned long* owner = listProperty(d, clients[i], wmPid, XA_CARDINAL, k);
            const bool ours = owner && k == 1 && static_cast<pid_t>(owner[0]) == pid;
            if (owner)
                XFree(owner);
            XWindowAttributes attrs{};
            if (ours && XGetWindowAttributes(d, clients[i], &attrs) &&
                attrs.map_state == IsViewable) {
                std::printf("%d %.1f 0x%lx\n", pid, monotonicMs() - start, clients[i]);
                return 0;
            }
        }
        if (clients)
            XFree(clients);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("%d -1 0\n", pid);
    return 0;
}
