// Prints how long the start-up's reads of the stored settings take when the
// store file is large: many values of the user's own beside the program's.
// Usage: bench_store_startup [values, default 300000]
#include "common/MainWindowState.h"
#include "main_window/Settings.h"
#include "store/CWinReestr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 300000;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString folder = home.filePath(QStringLiteral("Kelboro/Tavrin"));
    QDir().mkpath(folder);

    QByteArray text = "[Software\\Kelboro\\Tavrin\\Settings]\n"
                      "\"Time Delay\"=\"25\"\n\"Speed\"=\"4\"\n\"Randomise\"=\"300\"\n"
                      "\"Browse time\"=\"7\"\n\"Sites\"=\"3/abc4/de/f\"\n\n"
                      "[Software\\Other\\Big]\n";
    for (int i = 0; i < count; ++i)
        text += "\"value " + QByteArray::number(i) + "\"=\"text of value " + QByteArray::number(i) +
                "\"\n";
    QFile file(folder + QStringLiteral("/user.reg"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();

    // As the start-up read them before: each value on its own, the file read
    // and parsed for every one (four parameters and the site list).
    auto perValue = [] {
        const QString key = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");
        QString text;
        for (const char* name : {"Time Delay", "Speed", "Browse time", "Randomise", "Sites"})
            CWinReestr().GetKeyValue(CWinReestr::HKEY_CURRENT_USER, key, QString::fromLatin1(name),
                                     text);
    };
    // As the start-up reads them now: the file read once.
    MainWindowState s;
    auto once = [&s] {
        s = MainWindowState();
        const Settings stored = Settings::atStartUp();
        stored.LoadSettings(s);
        stored.LoadSiteList(s.SiteList);
    };
    const int rounds = 3;
    auto best = [rounds](const auto& run) {
        double ms = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            run();
            const double took = timer.nsecsElapsed() / 1e6;
            ms = round == 0 ? took : qMin(ms, took);
        }
        return ms;
    };
    const double perValueMs = best(perValue);
    const double onceMs = best(once);
    std::printf("store file of %lld bytes, %d values of the user's own\n",
                static_cast<long long>(text.size()), count);
    std::printf("five values read one by one: %.0f ms (best of %d)\n", perValueMs, rounds);
    std::printf("start-up reads (settings and site list, one read): %.0f ms (best of %d)\n", onceMs,
                rounds);
    std::printf("read back: delay %d, speed %g, sites %lld\n", s.DelayTicks, s.MouseSpeed,
                static_cast<long long>(s.SiteList.size()));
    return s.DelayTicks == 25 && s.SiteList.size() == 2 ? 0 : 1;
}
