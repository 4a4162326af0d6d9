// Runs a command in a process group of its own for a given time, then ends
// the group and reports what the whole tree used: CPU time of every process
// that was waited for, and the peak resident memory of the largest one.
//
// usage: bench_run_for <seconds> <pid file> <program> [args...]
// Writes the child's pid to <pid file> at once; prints
// "cpu_ms <n> maxrss_kib <n>" when done.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <seconds> <pid file> <program> [args...]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    if (pid < 0)
        return 1;
    setpgid(pid, pid); // no race with the child's own call
    if (std::FILE* f = std::fopen(argv[2], "w")) {
        std::fprintf(f, "%d\n", pid);
        std::fclose(f);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    std::printf("cpu_ms %ld maxrss_kib %ld\n", cpuMs, usage.ru_maxrss);
    return 0;
}
