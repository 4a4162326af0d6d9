// Firefox offers no "Open previous tabs?" bar on any start of its window,
// whatever ended the one before: a close of its window, SIGTERM, SIGKILL.
// Watched on a real Firefox under X: each page fills its window with one
// colour, and the page must begin as far below the window's top as it did
// on the first start, when there was no earlier session to offer. A bar
// above the page would push it down. TAVRIN_TEST_SCREENSHOTS names a folder
// for the screen as each start left it.

#include "BrowserProcesses.h"
#include "LocalPageServer.h"
#include "XWindows.h"
#include "browsing/SiteRotation.h"
#include "platform/browser/choice/BrowserChoice.h"
#include "platform/browser/firefox/FirefoxBrowserFactory.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <optional>

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kStepTimeoutMs = 30000;
// Firefox offers the last session a moment after its window is up.
constexpr int kBarWaitMs = 4000;

bool isPageColour(QRgb pixel) {
    return qRed(pixel) > 230 && qGreen(pixel) < 30 && qBlue(pixel) > 230;
}

// Where the page begins below the top of `window` (its frame left out), on
// the screen as it is now; nothing when no page is seen down its middle.
std::optional<int> pageTop(const QString& window, const QString& shotName) {
    const QRect rect = xwindows::windowRect(window);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QByteArray folder = qgetenv("TAVRIN_TEST_SCREENSHOTS");
    if (!folder.isEmpty())
        screen.save(QFile::decodeName(folder) + u'/' + shotName + QStringLiteral(".png"));
    const int x = rect.center().x();
    if (rect.isEmpty() || x < 0 || x >= screen.width())
        return std::nullopt;
    for (int y = qMax(0, rect.top()); y <= qMin(rect.bottom(), screen.height() - 1); ++y)
        if (isPageColour(screen.pixel(x, y)))
            return y - rect.top();
    return std::nullopt;
}

} // namespace

class TestFirefoxRestoreBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server with a window manager on DISPLAY");
        const BrowserChoice firefox = firstInstalledBrowser(BrowserKind::Firefox);
        QVERIFY2(firefox.kind == BrowserKind::Firefox, "no Firefox installed");
        program_ = firefox.program;
        QVERIFY(home_.isValid());
        qputenv("HOME", QFile::encodeName(home_.path()));
        profile_ = home_.filePath(QStringLiteral("firefox-profile"));
        server_.bodyStyle = "margin:0;background:#ff00ff";
        QVERIFY(server_.isListening());
    }

    // One profile through four starts; each start but the first follows an
    // end of another kind (the last start ends as the program ends it).
    void noBarAfterAnyEnd() {
        FirefoxBrowserFactory factory({program_, profile_, std::nullopt});
        std::optional<int> firstTop;
        int start = 0;
        for (const char* ending : {"closed", "SIGTERM", "SIGKILL", ""}) {
            ++start;
            MainWindowState state;
            const QString page = QStringLiteral("/start%1.html").arg(start);
            NavigateNext(state, factory, server_.url(page));
            auto* browser = dynamic_cast<FirefoxBrowser*>(state.BrowserApp.get());
            QVERIFY(browser);
            QTRY_VERIFY_WITH_TIMEOUT(server_.paths.contains(page), kStartTimeoutMs);
            const pid_t pid = browser->processId();
            const std::optional<QStringList> windows =
                xwindows::waitForMappedWindows(pid, 1, kStepTimeoutMs);
            QVERIFY(windows);
            const QString window = windows->first();
            QTest::qWait(kBarWaitMs);
            std::optional<int> top;
            QTRY_VERIFY_WITH_TIMEOUT(
                (top = pageTop(window, QStringLiteral("start%1").arg(start))).has_value(),
                kStepTimeoutMs);
            qInfo("start %d: the page begins %d px below the window's top", start, *top);
            if (!firstTop)
                firstTop = top;
            QVERIFY2(qAbs(*top - *firstTop) <= 2,
                     qPrintable(QStringLiteral("start %1: %2 px, the first: %3 px")
                                    .arg(start)
                                    .arg(*top)
                                    .arg(*firstTop)));

            // Ended as this round says; the next start follows it.
            const QByteArray end(ending);
            if (end == "closed")
                QCOMPARE(QProcess::execute("wmctrl", {"-i", "-c", window}), 0);
            else if (end == "SIGTERM")
                QCOMPARE(::kill(pid, SIGTERM), 0);
            else if (end == "SIGKILL")
                QCOMPARE(::kill(pid, SIGKILL), 0);
            if (!end.isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(browser->visible(), std::nullopt, kStepTimeoutMs);
            state.BrowserApp.reset();
            QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 15000);
        }
    }

private:
    QTemporaryDir home_;
    QString program_;
    QString profile_;
    LocalPageServer server_;
};

QTEST_MAIN(TestFirefoxRestoreBar)
#include "test_firefox_restore_bar.moc"
