#include "FakeBrowser.h"
#include "ScriptedRandom.h"
#include "browsing/SiteRotation.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// A state record as the start branch leaves it: counting from 0, browsing on.
MainWindowState runningState(double browseTime, double randomize, QStringList sites) {
    MainWindowState s;
    s.BrowseTime = browseTime;
    s.PageSeconds = browseTime;
    s.RandomizeLevel = randomize;
    s.SiteList = std::move(sites);
    return s;
}

} // namespace

class TestSiteRotation : public QObject {
    Q_OBJECT
private slots:
    // The first draw sets the new period's length.
    void periodLength_data() {
        QTest::addColumn<double>("randomize");
        QTest::addColumn<double>("browseTime");
        QTest::addColumn<float>("r");
        QTest::addColumn<double>("expected");
        QTest::newRow("level 0 keeps the full time") << 0.0 << 10.0 << 0.99f << 10.0;
        QTest::newRow("level 200, r 0") << 200.0 << 10.0 << 0.0f << 10.0;
        QTest::newRow("level 200, 9.5 rounds to even 10") << 200.0 << 10.0 << 0.25f << 10.0;
        QTest::newRow("level 200, r 0.5") << 200.0 << 10.0 << 0.5f << 9.0;
        QTest::newRow("level 200, 8.5 rounds to even 8") << 200.0 << 10.0 << 0.75f << 8.0;
        QTest::newRow("level 200, r near 1") << 200.0 << 10.0 << 0.9999f << 8.0;
        QTest::newRow("level 1000 rounding to 0 keeps the old length")
            << 1000.0 << 10.0 << 0.96f << 7.0;
        QTest::newRow("level 1000, time 1, 0.25 rounds to 0") << 1000.0 << 1.0 << 0.75f << 7.0;
        QTest::newRow("level 1000, r 0.5") << 1000.0 << 10.0 << 0.5f << 5.0;
    }
    void periodLength() {
        QFETCH(double, randomize);
        QFETCH(double, browseTime);
        QFETCH(float, r);
        QFETCH(double, expected);
        MainWindowState s = runningState(browseTime, randomize, {});
        s.PageSeconds = 7;
        s.BrowseTicks = 6; // this tick completes the period
        ScriptedRandom random{r, 0.0f};
        BrowserLog log;
        FakeBrowserFactory factory(log);
        tmBrowse_Timer(s, random, factory);
        QCOMPARE(s.PageSeconds, expected);
        QCOMPARE(s.BrowseTicks, 0);
        QCOMPARE(random.draws, 2);
    }

    // BrowseTime 10 at level 200 with the program's own generator: every
    // period lasts 8, 9 or 10 ticks, and each of the three occurs.
    void periodsWithRealRandom() {
        MainWindowState s = runningState(10, 200, {QStringLiteral("a")});
        ProgramRandom random;
        BrowserLog log;
        FakeBrowserFactory factory(log);
        QSet<int> lengths;
        int ticksInPeriod = 0;
        int periods = 0;
        for (int tick = 0; tick < 5000; ++tick) {
            ++ticksInPeriod;
            tmBrowse_Timer(s, random, factory);
            if (s.BrowseTicks == 0) {
                if (periods > 0) // the first period had the full start length
                    lengths.insert(ticksInPeriod);
                ++periods;
                ticksInPeriod = 0;
            }
        }
        QCOMPARE(lengths, (QSet<int>{8, 9, 10}));
        QVERIFY(periods > 5000 / 10);
    }

    // The second draw picks the position: count × r, rounded half to even.
    void siteDraw_data() {
        QTest::addColumn<QStringList>("sites");
        QTest::addColumn<float>("r");
        QTest::addColumn<QString>("opened");
        const QStringList one{QStringLiteral("only")};
        const QStringList four{"a", "b", "c", "d"};
        QTest::newRow("one entry, r above 0.5 opens it") << one << 0.5001f << "only";
        QTest::newRow("one entry, r 0.5 opens nothing") << one << 0.5f << "";
        QTest::newRow("one entry, r 0 opens nothing") << one << 0.0f << "";
        QTest::newRow("one entry, r near 1") << one << 0.9999f << "only";
        QTest::newRow("four, 0.4 rounds to 0") << four << 0.1f << "";
        QTest::newRow("four, 1.2 gives 1") << four << 0.3f << "a";
        QTest::newRow("four, 1.5 gives even 2") << four << 0.375f << "b";
        QTest::newRow("four, 2.5 gives even 2") << four << 0.625f << "b";
        QTest::newRow("four, 3.5 gives even 4") << four << 0.875f << "d";
        QTest::newRow("empty list") << QStringList() << 0.9f << "";
        QTest::newRow("empty entry is skipped") << QStringList{"", "b"} << 0.3f << "";
        QTest::newRow("entry after an empty one") << QStringList{"", "b"} << 0.9f << "b";
    }
    void siteDraw() {
        QFETCH(QStringList, sites);
        QFETCH(float, r);
        QFETCH(QString, opened);
        MainWindowState s = runningState(10, 0, sites);
        s.BrowseTicks = 9;
        ScriptedRandom random{0.0f, r};
        BrowserLog log;
        FakeBrowserFactory factory(log);
        tmBrowse_Timer(s, random, factory);
        if (opened.isEmpty()) {
            QVERIFY(log.calls.isEmpty()); // not even a browser is created
            QVERIFY(!s.BrowserApp);
        } else {
            QCOMPARE(log.calls, (QStringList{"create", "visible", "navigate " + opened, "show"}));
        }
        QCOMPARE(s.BrowseTicks, 0);
    }

    // The length is drawn before the site: swapped draws would give a period
    // of 8 and no site here.
    void drawOrder() {
        MainWindowState s = runningState(10, 200, {"a", "b", "c", "d"});
        s.BrowseTicks = 9;
        ScriptedRandom random{0.0f, 0.9f};
        BrowserLog log;
        FakeBrowserFactory factory(log);
        tmBrowse_Timer(s, random, factory);
        QCOMPARE(s.PageSeconds, 10.0);
        QVERIFY(log.calls.contains(QStringLiteral("navigate d")));
    }

    // RANDOMIZE 0, BrowseTime 10: a period every 10 ticks, and the due sites
    // alternate between opening (browser shown) and hiding the browser.
    void periodsAlternateOpenAndHide() {
        MainWindowState s = runningState(10, 0, {"a", "b"});
        ScriptedRandom random{0.6f}; // position round(1.2) = 1 every time
        BrowserLog log;
        FakeBrowserFactory factory(log);
        QList<int> dueTicks;
        for (int tick = 1; tick <= 40; ++tick) {
            const qsizetype before = log.calls.size();
            tmBrowse_Timer(s, random, factory);
            if (log.calls.size() != before)
                dueTicks << tick;
        }
        QCOMPARE(dueTicks, (QList<int>{10, 20, 30, 40}));
        QCOMPARE(log.calls,
                 (QStringList{"create", "visible", "navigate a", "show", "visible", "hide",
                              "visible", "navigate a", "show", "visible", "hide"}));
    }

    // Browsing off: the tick only counts, and no draw is made. Switched on
    // again with the counter past the period, the next tick completes it.
    void browsingOffCountsOn() {
        MainWindowState s = runningState(-1, 0, {"a"});
        s.PageSeconds = 10;
        ScriptedRandom random{0.9f};
        BrowserLog log;
        FakeBrowserFactory factory(log);
        for (int tick = 0; tick < 25; ++tick)
            tmBrowse_Timer(s, random, factory);
        QCOMPARE(s.BrowseTicks, 25);
        QCOMPARE(random.draws, 0);
        QVERIFY(log.calls.isEmpty());

        s.BrowseTime = 10;
        tmBrowse_Timer(s, random, factory);
        QCOMPARE(s.BrowseTicks, 0);
        QCOMPARE(random.draws, 2);
        QCOMPARE(log.calls, (QStringList{"create", "visible", "navigate a", "show"}));
    }

    // A counter left running for ever stops at its top instead of wrapping
    // to a negative count (which would hold back the next period).
    void counterSaturates() {
        MainWindowState s = runningState(0, 0, {});
        s.BrowseTicks = std::numeric_limits<std::int32_t>::max() - 1;
        ScriptedRandom random{0.5f};
        BrowserLog log;
        FakeBrowserFactory factory(log);
        tmBrowse_Timer(s, random, factory);
        tmBrowse_Timer(s, random, factory);
        QCOMPARE(s.BrowseTicks, std::numeric_limits<std::int32_t>::max());
        s.BrowseTime = 10;
        tmBrowse_Timer(s, random, factory);
        QCOMPARE(s.BrowseTicks, 0);
    }

    // A failed creation opens nothing; the next due site tries again.
    void creationFailureIsRetried() {
        MainWindowState s;
        BrowserLog log;
        FakeBrowserFactory factory(log);
        factory.failures = 1;
        NavigateNext(s, factory, QStringLiteral("http://a/"));
        QCOMPARE(log.calls, (QStringList{"create-failed"}));
        QVERIFY(!s.BrowserApp);
        NavigateNext(s, factory, QStringLiteral("http://b/"));
        QCOMPARE(log.calls,
                 (QStringList{"create-failed", "create", "visible", "navigate http://b/", "show"}));
        QVERIFY(s.BrowserApp);
    }

    // The browser is created once and kept: calls alternate on its flag.
    void alternationKeepsOneBrowser() {
        MainWindowState s;
        BrowserLog log;
        FakeBrowserFactory factory(log);
        NavigateNext(s, factory, QStringLiteral("one"));
        Browser* first = s.BrowserApp.get();
        NavigateNext(s, factory, QStringLiteral("two"));
        NavigateNext(s, factory, QStringLiteral("three"));
        QCOMPARE(s.BrowserApp.get(), first);
        QCOMPARE(log.calls, (QStringList{"create", "visible", "navigate one", "show", "visible",
                                         "hide", "visible", "navigate three", "show"}));
        QCOMPARE(factory.last->shown, true);
    }

    // Once the browser no longer answers (its window was closed), every call
    // only tries to hide it: nothing opens and no new browser is made.
    void deadBrowserOpensNothing() {
        MainWindowState s;
        BrowserLog log;
        FakeBrowserFactory factory(log);
        NavigateNext(s, factory, QStringLiteral("one"));
        factory.last->dead = true;
        log.calls.clear();
        NavigateNext(s, factory, QStringLiteral("two"));
        NavigateNext(s, factory, QStringLiteral("three"));
        QCOMPARE(log.calls, (QStringList{"visible", "hide", "visible", "hide"}));
    }

    // A browser whose window could not come back once hidden is never
    // hidden: it is shown with the first site and each call opens the next;
    // once it no longer answers, nothing opens.
    void browserThatCannotHideKeepsShowing() {
        MainWindowState s;
        BrowserLog log;
        FakeBrowserFactory factory(log);
        factory.hides = false;
        NavigateNext(s, factory, QStringLiteral("one"));
        NavigateNext(s, factory, QStringLiteral("two"));
        NavigateNext(s, factory, QStringLiteral("three"));
        QCOMPARE(log.calls, (QStringList{"create", "visible", "navigate one", "show", "visible",
                                         "navigate two", "visible", "navigate three"}));
        QCOMPARE(factory.last->shown, true);
        factory.last->dead = true;
        log.calls.clear();
        NavigateNext(s, factory, QStringLiteral("four"));
        QCOMPARE(log.calls, (QStringList{"visible"}));
    }

    // The ticks counted as quiet only count the second: they draw nothing
    // and touch no browser; the tick after them ends the period. The timer
    // sleeps through the quiet ones on the strength of this.
    void quietTicks_data() {
        QTest::addColumn<double>("browseTime");
        QTest::addColumn<double>("pageSeconds");
        QTest::addColumn<int>("browseTicks");
        QTest::addColumn<int>("quiet");
        constexpr int kMax = std::numeric_limits<std::int32_t>::max();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("start of a 10-s period") << 10.0 << 10.0 << 0 << 9;
        QTest::newRow("last second") << 10.0 << 10.0 << 9 << 0;
        QTest::newRow("counter already past the length") << 10.0 << 4.0 << 7 << 0;
        QTest::newRow("fractional length ends on the next whole second") << 10.0 << 2.5 << 0 << 2;
        QTest::newRow("long period, capped") << 600.0 << 600.0 << 0 << 20;
        QTest::newRow("browsing off: counts for ever") << -1.0 << 3.0 << 50 << 20;
        QTest::newRow("length not a number acts at once") << 10.0 << nan << 0 << 0;
        QTest::newRow("counter full, length beyond it") << 10.0 << 1e12 << kMax << 20;
        QTest::newRow("counter full, length reached") << 10.0 << double(kMax) << kMax - 2 << 1;
    }
    void quietTicks() {
        QFETCH(double, browseTime);
        QFETCH(double, pageSeconds);
        QFETCH(int, browseTicks);
        QFETCH(int, quiet);
        constexpr int kLimit = 20;
        MainWindowState s = runningState(browseTime, 1000, {"a", "b"});
        s.PageSeconds = pageSeconds;
        s.BrowseTicks = browseTicks;
        QCOMPARE(quietBrowseTicks(s, kLimit), quiet);

        BrowserLog log;
        FakeBrowserFactory factory(log);
        ScriptedRandom random{0.9f};
        std::int32_t expectedTicks = browseTicks;
        for (int i = 0; i < quiet; ++i) {
            tmBrowse_Timer(s, random, factory);
            if (expectedTicks < std::numeric_limits<std::int32_t>::max())
                ++expectedTicks;
        }
        QCOMPARE(random.draws, 0);
        QVERIFY(log.calls.isEmpty());
        QCOMPARE(s.BrowseTicks, expectedTicks);
        if (quiet < kLimit) { // the next one ends the period: two draws
            tmBrowse_Timer(s, random, factory);
            QCOMPARE(random.draws, 2);
            QCOMPARE(s.BrowseTicks, 0);
        }
    }

    // Over a spread of states, every tick the count calls quiet draws
    // nothing, touches no browser and leaves all but the counter alone, and
    // the tick after them ends the period. A count that drifted from the
    // tick's own rule would let the timer sleep through a tick that acts.
    void quietCountAgreesWithTheTick() {
        constexpr int kLimit = 20;
        constexpr int kMax = std::numeric_limits<std::int32_t>::max();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        int acting = 0;
        for (double browseTime : {-1.0, 0.0, 0.5, 10.0, 600.0, nan})
            for (double pageSeconds : {-1.0, 0.0, 0.5, 2.5, 10.0, 1e12, double(kMax), nan})
                for (int browseTicks : {0, 1, 2, 9, 10, 599, kMax - 2, kMax}) {
                    const QByteArray where = QStringLiteral("time %1, page %2, ticks %3")
                                                 .arg(browseTime)
                                                 .arg(pageSeconds)
                                                 .arg(browseTicks)
                                                 .toUtf8();
                    MainWindowState s = runningState(browseTime, 500, {"a", "b"});
                    s.PageSeconds = pageSeconds;
                    s.BrowseTicks = browseTicks;
                    const int quiet = quietBrowseTicks(s, kLimit);
                    BrowserLog log;
                    FakeBrowserFactory factory(log);
                    ScriptedRandom random{0.9f};
                    for (int i = 0; i < quiet; ++i)
                        tmBrowse_Timer(s, random, factory);
                    QVERIFY2(random.draws == 0 && log.calls.isEmpty(), where);
                    QVERIFY2(s.PageSeconds == pageSeconds || std::isnan(pageSeconds), where);
                    if (quiet == kLimit)
                        continue;
                    tmBrowse_Timer(s, random, factory);
                    QVERIFY2(random.draws == 2, where);
                    ++acting;
                }
        QVERIFY(acting > 0); // the spread holds states of both kinds
    }
};

QTEST_GUILESS_MAIN(TestSiteRotation)
#include "test_site_rotation.moc"
