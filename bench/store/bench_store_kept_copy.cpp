// Prints what a start costs when a copy kept beside the store file is large:
// the program's value in it, after many megabytes of keys of others. The
// start reads only the program's key from it, in pieces.
// Usage: bench_store_kept_copy [megabytes, default 200]
#include "store/CWinReestr.h"
#include "store/KeptAside.h"
#include "store/StoreStartUp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

long peakKiB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 200;
    const QString key = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qunsetenv("XDG_RUNTIME_DIR");
    CWinReestr store;
    if (!store.SetKeyValue(CWinReestr::HKEY_CURRENT_USER, key, QStringLiteral("Speed"),
                           QStringLiteral("5")))
        return 1;

    // Written a line at a time: the copy itself is never held.
    const QString folder = home.filePath(QStringLiteral("Kelboro/Tavrin"));
    QFile copy(folder + QStringLiteral("/user.reg.unsaved-20250101-120000-000"));
    if (!copy.open(QIODevice::WriteOnly))
        return 1;
    copy.write("[Software\\Other\\Big]\n");
    const QByteArray line = "\"v\"=\"" + QByteArray(1000, 'x') + "\"\n";
    for (qint64 written = 0; written < qint64(megabytes) << 20; written += line.size())
        copy.write(line);
    const RegValue five{QStringLiteral("Speed"), RegDocument::kString, "5", {}, {}};
    copy.write("[" + key.toUtf8() + "]\n; stored then: " + storedMark(&five) +
               "\n\"Speed\"=\"27\"\n");
    copy.close();

    const long before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    QString speed;
    openUserStore(key).GetKeyValue(CWinReestr::HKEY_CURRENT_USER, key, QStringLiteral("Speed"),
                                   speed);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("kept copy of %lld MiB, the program's value last\n",
                static_cast<long long>(copy.size() >> 20));
    std::printf("start with the take-back: %.0f ms, peak memory grew by %ld KiB\n", ms,
                peakKiB() - before);
    std::printf("speed read back: %s\n", qPrintable(speed));
    return speed == QStringLiteral("27") ? 0 : 1;
}
