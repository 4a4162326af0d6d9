// The chosen browser cannot be made, and the next one is: Firefox is the
// user's default, but with no usable session bus Firefox cannot be handed
// its sites, and a real Chromium shows them instead.

#include "BrowserProcesses.h"
#include "LocalPageServer.h"
#include "browsing/SiteRotation.h"
#include "platform/browser/chromium/ChromiumBrowser.h"
#include "platform/browser/factory/ChosenBrowserFactory.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kStartTimeoutMs = 60000;

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

class TestBrowserFallback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server with a window manager on DISPLAY");
        QVERIFY(home_.isValid());
        firefox_ = firefoxInstalled();
        QVERIFY2(!firefox_.isEmpty(), "no Firefox installed");
        QVERIFY2(firstInstalledBrowser(BrowserKind::Chromium).kind == BrowserKind::Chromium,
                 "no Chromium-family browser installed");
        // A home of the test's own, whose default browser is Firefox.
        qputenv("HOME", QFile::encodeName(home_.path()));
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            qunsetenv(name);
        writeFile(home_.filePath(".config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop\n");
        writeFile(home_.filePath(".local/share/applications/firefox-esr.desktop"),
                  "[Desktop Entry]\nExec=" + QFile::encodeName(firefox_) + " %u\n");
        QVERIFY(server_.isListening());
    }

    void cleanup() {
        state_.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            BrowserProcesses::onProfile(home_.filePath(".cache/Kelboro/Tavrin/browser-profile"))
                .isEmpty(),
            10000);
    }

    // "disabled:" is what the start-up check leaves for a session bus that
    // does not answer: no bus, though a socket may lie where a bus's would.
    void firefoxDefaultWithoutABusShowsTheSitesInChromium() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        ChosenBrowserFactory factory;
        QCOMPARE(factory.browserName(), browserTitle(firefox_));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(firefox_ + " could not be started for the sites; trying "
                                                   "the next browser."));
        NavigateNext(state_, factory, server_.url("/one.html"));
        QVERIFY(dynamic_cast<ChromiumBrowser*>(state_.BrowserApp.get()));
        QTRY_COMPARE_WITH_TIMEOUT(server_.paths, QStringList{"/one.html"}, kStartTimeoutMs);
        QCOMPARE(factory.browserName(), QStringLiteral("Chromium"));
    }

private:
    static QString firefoxInstalled() {
        return firstInstalledBrowser(BrowserKind::Firefox).program;
    }

    QTemporaryDir home_;
    QString firefox_;
    LocalPageServer server_;
    MainWindowState state_;
};

QTEST_MAIN(TestBrowserFallback)
#include "test_browser_fallback.moc"
