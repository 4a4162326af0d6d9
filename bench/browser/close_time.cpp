// Closes a program's window the way the window manager's close button does
// (_NET_CLOSE_WINDOW to the root window, which the window manager turns into
// WM_DELETE_WINDOW) and reports how long it takes until the window is
// unmapped, until it is destroyed, until the program has exited, and until
// none of the program's descendants (its browser) is left.
//
// usage: bench_close_time <pid> <window id> [timeout seconds]
// Prints "unmapped <ms> destroyed <ms> exited <ms> tree_gone <ms> left <n>"
// (-1 for what did not happen within the time-out; left counts the
// descendants still running at the end).
#include <X11/Xlib.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

bool processExists(pid_t pid) {
    return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0;
}

// Whether the process has ended; a zombie counts as ended.
bool processEnded(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') != std::string::npos || line.find('X') != std::string::npos;
    return true;
}

// Every descendant of `root` now running.
std::vector<pid_t> descendants(pid_t root) {
    std::map<pid_t, std::vector<pid_t>> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("PPid:", 0) == 0) {
                    children[std::atoi(line.c_str() + 5)].push_back(pid);
                    break;
                }
            }
        }
        closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t next = todo.back();
        todo.pop_back();
        for (pid_t child : children[next]) {
            found.push_back(child);
            todo.push_back(child);
        }
    }
    return found;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
} // the window vanishes while we look at it

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <pid> <window id> [timeout seconds]\n", argv[0]);
        return 2;
    }
    const pid_t pid = std::atoi(argv[1]);
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const double timeoutMs = argc > 3 ? std::atof(argv[3]) * 1000 : 10000;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(d, window, StructureNotifyMask);
    const std::vector<pid_t> tree = descendants(pid);

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = CurrentTime;
    close.xclient.data.l[1] = 2; // a pager or similar tool asks
    XSync(d, False);
    const double start = monotonicMs();
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &close);
    XFlush(d);

    double unmapped = -1, destroyed = -1, exited = -1, treeGone = -1;
    std::set<pid_t> left(tree.begin(), tree.end());
    while (monotonicMs() - start < timeoutMs && (destroyed < 0 || exited < 0 || treeGone < 0)) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == UnmapNotify && event.xunmap.window == window && unmapped < 0)
                unmapped = monotonicMs() - start;
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                destroyed = monotonicMs() - start;
                if (unmapped < 0)
                    unmapped = destroyed;
            }
        }
        if (exited < 0 && processEnded(pid))
            exited = monotonicMs() - start;
        for (auto it = left.begin(); it != left.end();)
            it = processExists(*it) && !processEnded(*it) ? std::next(it) : left.erase(it);
        if (treeGone < 0 && left.empty())
            treeGone = monotonicMs() - start;
        pollfd x{ConnectionNumber(d), POLLIN, 0};
        poll(&x, 1, 1);
    }
    std::printf("unmapped %.1f destroyed %.1f exited %.1f tree_gone %.1f left %zu\n", unmapped,
                destroyed, exited, treeGone, left.size());
    return 0;
}
