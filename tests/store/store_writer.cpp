// Helper process for the store tests.
//   store_writer race <id> <count>   writes values w<id>-0 .. w<id>-<count-1>, then exits
//   store_writer loop <id>           writes ever new long values until killed
//   store_writer busy <ms>           holds the lock while it works for <ms>
//                                    (as a writer of a large file would), says
//                                    "locked" once it holds it, then writes
//   store_writer hold <name> <text> holds the lock, says "locked", waits for a
//                                    line on its input, then writes <name>
//                                    of the settings key
//   store_writer close <name> <text> <ms>
//                                    writes <name> of the settings key as a
//                                    close does, waiting <ms> at most for the
//                                    lock; prints the outcome's number
// Exits 1 as soon as a write reports failure.
#include "store/CWinReestr.h"
#include "store/StoreBatch.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"

#include <QElapsedTimer>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString kKey = QStringLiteral("Software\\Kelboro\\Tavrin\\Race");
const QString kSettings = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");

QString valueText(int id, int i) {
    return QStringLiteral("value %1 of writer %2 \"quoted\" \\ %3")
        .arg(i)
        .arg(id)
        .arg(QString(i % 50, u'x'));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    if (std::strcmp(argv[1], "busy") == 0) {
        const int ms = std::atoi(argv[2]);
        const StoreFile file(storeLocation(CWinReestr::HKEY_CURRENT_USER)->filePath);
        const auto result = file.update([ms](RegDocument& doc) {
            std::printf("locked\n");
            std::fflush(stdout);
            QElapsedTimer working;
            working.start();
            volatile unsigned spin = 0;
            while (working.elapsed() < ms)
                spin = spin + 1;
            doc.createKey(kKey).setValue(QStringLiteral("busy"), RegDocument::kString, "done");
            return StoreFile::Change::Write;
        });
        return result == StoreFile::Result::Written ? 0 : 1;
    }
    if (std::strcmp(argv[1], "hold") == 0 && argc == 4) {
        const StoreFile file(storeLocation(CWinReestr::HKEY_CURRENT_USER)->filePath);
        const auto result = file.update([&](RegDocument& doc) {
            std::printf("locked\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return StoreFile::Change::Fail;
            doc.createKey(kSettings).setValue(QString::fromUtf8(argv[2]), RegDocument::kString,
                                              argv[3]);
            return StoreFile::Change::Write;
        });
        return result == StoreFile::Result::Written ? 0 : 1;
    }
    if (std::strcmp(argv[1], "close") == 0 && argc == 5) {
        StoreBatch batch(CWinReestr::HKEY_CURRENT_USER, kSettings);
        batch.setValue(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
        std::printf("%d\n", int(batch.write(QDeadlineTimer(std::atoi(argv[4])))));
        return 0;
    }
    const bool loop = std::strcmp(argv[1], "loop") == 0;
    const int id = std::atoi(argv[2]);
    const int count = loop ? -1 : (argc > 3 ? std::atoi(argv[3]) : 0);
    CWinReestr store;
    for (int i = 0; loop || i < count; ++i) {
        const QString name = QStringLiteral("w%1-%2").arg(id).arg(loop ? i % 200 : i);
        // A long value makes each write take a while, so a kill lands inside one.
        const QString value =
            loop ? QString(4000 + i % 1000, QChar(u'a' + i % 26)) : valueText(id, i);
        if (!store.SetKeyValue(CWinReestr::HKEY_CURRENT_USER, kKey, name, value)) {
            std::fprintf(stderr, "write %d failed\n", i);
            return 1;
        }
    }
    return 0;
}
