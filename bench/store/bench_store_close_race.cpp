// Two instances closing together on a large store file: each writes its
// values in one store cycle, waiting for the other as the shut-down does.
// Prints, per try, how each close ended and how long it took.
// Usage: bench_store_close_race [megabytes, default 16] [tries, default 4]
#include "store/CWinReestr.h"
#include "store/StoreBatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");
constexpr int kSaveWaitMs = 2000; // as the shut-down waits

// One close: exits with the outcome, prints its time.
[[noreturn]] void closeOnce(int id) {
    QElapsedTimer timer;
    timer.start();
    StoreBatch batch(CWinReestr::HKEY_CURRENT_USER, kKey);
    batch.setValue(QStringLiteral("Speed"), QString::number(id));
    batch.setValue(QStringLiteral("Closed by %1").arg(id), QStringLiteral("yes"));
    const auto outcome = batch.write(QDeadlineTimer(kSaveWaitMs));
    std::printf("  close %d: %s after %lld ms\n", id,
                outcome == StoreBatch::Outcome::Saved         ? "saved"
                : outcome == StoreBatch::Outcome::KeptUnsaved ? "kept aside"
                                                              : "not saved",
                static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
    std::_Exit(int(outcome));
}

} // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 16;
    const int tries = argc > 2 ? std::atoi(argv[2]) : 4;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString folder = home.filePath(QStringLiteral("Kelboro/Tavrin"));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/user.reg"));
    const QByteArray text =
        "[Software\\Mine]\n\"big\"=\"" + QByteArray(qint64(megabytes) * 1024 * 1024, 'b') + "\"\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();

    int bothSaved = 0;
    for (int t = 0; t < tries; ++t) {
        std::printf("try %d (store of %d MiB):\n", t + 1, megabytes);
        std::fflush(stdout);
        pid_t children[2];
        for (int id = 0; id < 2; ++id) {
            children[id] = ::fork();
            if (children[id] == 0)
                closeOnce(id + 1);
        }
        int saved = 0;
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            saved += WIFEXITED(status) && WEXITSTATUS(status) == int(StoreBatch::Outcome::Saved);
        }
        bothSaved += saved == 2;
        for (const QString& copy :
             QDir(folder).entryList({QStringLiteral("user.reg.unsaved-*")}, QDir::Files))
            QFile::remove(folder + u'/' + copy);
    }
    std::printf("both closes saved in %d of %d tries\n", bothSaved, tries);
    return 0;
}
