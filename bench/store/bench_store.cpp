// Prints how long the store takes to write and read back a long site list.
#include "store/CCommon.h"
#include "store/CWinReestr.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main() {
    QTemporaryDir home;
    // Set before the first store call, so the benchmark writes under the temporary folder and not
    // into the user's own settings.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    CCommon common;
    QString stored;
    for (int i = 0; i < 600; ++i)
        common.PutString(QStringLiteral("https://www.example%1.org/some/path?id=%2").arg(i).arg(i),
                         stored);
    const int rounds = 200;
    const QString key = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");
    CWinReestr store;
    // A few short values go in first, so the timed calls work on a file that holds more than the
    // list.
    for (const char* name : {"Time Delay", "Speed", "Randomise", "Browse time"})
        store.SetKeyValue(CWinReestr::HKEY_CURRENT_USER, key, QString::fromLatin1(name), "1");

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        store.SetKeyValue(CWinReestr::HKEY_CURRENT_USER, key, QStringLiteral("Sites"), stored);
    // Nanoseconds to microseconds, then per call: 400 ms for the 200 rounds would give 2000 us.
    const double writeUs = timer.nsecsElapsed() / 1000.0 / rounds;

    QString back;
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        store.GetKeyValue(CWinReestr::HKEY_CURRENT_USER, key, QStringLiteral("Sites"), back);
    const double readUs = timer.nsecsElapsed() / 1000.0 / rounds;

    int items = 0;
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        // GetString takes the entry it returns off the text, which is what ends the inner loop, so
        // each round needs a fresh copy.
        QString text = back;
        while (!text.isEmpty()) {
            common.GetString(text);
            // Counts over all rounds, hence the division when printing: 120000 / 200 = 600
            // entries.
            ++items;
        }
    }
    const double splitUs = timer.nsecsElapsed() / 1000.0 / rounds;

    std::printf("site list of %lld characters, %d entries\n", static_cast<long long>(stored.size()),
                items / rounds);
    std::printf("SetKeyValue (lock, read, write, fsync, rename): %.1f us\n", writeUs);
    std::printf("GetKeyValue (read and parse the file): %.1f us\n", readUs);
    std::printf("GetString over the whole list: %.1f us\n", splitUs);
    // The exit status reflects only the round trip, never the timings.
    return back == stored ? 0 : 1;
}
