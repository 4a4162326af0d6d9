#include "StoredSettings.h"
#include "browsing/DefaultSites.h"
#include "browsing/SiteListStore.h"
#include "main_window/Settings.h"

#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

QString storedSites() {
    return StoredSettings::get(QStringLiteral("Sites"));
}

void storeSites(const QString& text) {
    StoredSettings::put(QStringLiteral("Sites"), text);
}

// The start-up's load step, on the store as it is now.
void LoadSiteList(QStringList& sites) {
    Settings().LoadSiteList(sites);
}

// `count` entries of `width` characters, numbered so each is different.
QStringList numberedSites(int count, int width) {
    QStringList sites;
    for (int i = 0; i < count; ++i) {
        QString site = QStringLiteral("http://site%1.example/").arg(i);
        // The number stands before the padding, so padded entries stay different. At width 50,
        // entry 1499 is 24 characters of address and 26 of x.
        sites << site.leftJustified(width, u'x');
    }
    return sites;
}

} // namespace

class TestSiteList : public QObject {
    Q_OBJECT
private slots:
    // Every test runs on a store of its own in a private config folder.
    void init() {
        // Replacing the pointer deletes the previous test's folder, and the member keeps the new
        // one alive until the next init().
        config_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid());
        qputenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit());
    }

    // The built-in list has the fixed shape: 39 entries, 37 addresses, 32 hosts.
    void defaultShape() {
        // The entry already there must vanish: a list that was appended to would have 40 entries.
        QStringList sites{"left over"};
        SetDefaultSites(sites);
        QCOMPARE(sites.size(), 39);
        // Two entries are repeats: positions 18 and 25 both equal position 16, checked below.
        QCOMPARE(QSet<QString>(sites.cbegin(), sites.cend()).size(), 37);

        QStringList hosts;
        for (const QString& site : sites) {
            QVERIFY2(site.startsWith(QLatin1String("http://")), qPrintable(site));
            const QUrl url(site, QUrl::StrictMode);
            QVERIFY2(url.isValid() && !url.host().isEmpty(), qPrintable(site));
            // Rebuilding the address from host and path alone rules out a port, query, fragment or
            // user name.
            QCOMPARE(site, QStringLiteral("http://") + url.host() + url.path());
            hosts << url.host();
        }
        // The three groups below hold 2, 3 and 5 entries on one host each; the other 29 entries
        // have their own, so 29 + 3 = 32.
        QCOMPARE(QSet<QString>(hosts.cbegin(), hosts.cend()).size(), 32);

        // Positions count from 1 here, while the lists count from 0.
        auto at = [&](int position) { return sites.at(position - 1); };
        auto hostAt = [&](int position) { return hosts.at(position - 1); };
        auto isRoot = [&](int position) { return QUrl(at(position)).path() == QLatin1String("/"); };
        // One path segment ending in .html below the root.
        auto isHtmlPage = [&](int position) {
            const QString path = QUrl(at(position)).path();
            // "/.html" is 6 characters, so a longer path has a name before the ending.
            return path.count(u'/') == 1 && path.endsWith(QLatin1String(".html")) &&
                   path.size() > 6;
        };

        for (int p : {1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                      19, 20, 22, 23, 24, 25, 26, 27, 28, 33, 34, 35, 36, 37, 38, 39})
            QVERIFY2(isRoot(p), qPrintable(at(p)));
        QVERIFY(isHtmlPage(6));
        QCOMPARE(hostAt(6), hostAt(5));
        QCOMPARE(at(18), at(16));
        QCOMPARE(at(25), at(16));
        const QString page21 = QUrl(at(21)).path();
        QVERIFY(page21.size() > 1 && page21.count(u'/') == 1 && !page21.endsWith(u'/'));
        QStringList pages;
        for (int p = 29; p <= 32; ++p) {
            QVERIFY(isHtmlPage(p));
            QCOMPARE(hostAt(p), hostAt(28));
            pages << at(p);
        }
        QCOMPARE(QSet<QString>(pages.cbegin(), pages.cend()).size(), 4);

        // Apart from those groups, every entry has a host of its own.
        const QList<QList<int>> groups{{5, 6}, {16, 18, 25}, {28, 29, 30, 31, 32}};
        for (int p = 1; p <= 39; ++p) {
            QList<int> sharing;
            // q rises, so the positions come out sorted and can be compared with a whole group: p
            // = 18 must give exactly 16, 18, 25.
            for (int q = 1; q <= 39; ++q)
                if (hostAt(q) == hostAt(p))
                    sharing << q;
            if (sharing.size() > 1)
                QVERIFY2(groups.contains(sharing), qPrintable(at(p)));
        }
    }

    // A fresh installation gets the built-in list, stored at once.
    void firstStartStoresDefaults() {
        QStringList sites{"left over"};
        LoadSiteList(sites);
        QStringList defaults;
        SetDefaultSites(defaults);
        QCOMPARE(sites, defaults);
        QCOMPARE(storedSites(), StoredSitesText(defaults));
        QVERIFY(storedSites().startsWith(QStringLiteral("21/http://www.yahoo.com/22/")));
    }

    void load_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        // The count decides where an entry ends, so the slash inside "de/f" belongs to the entry.
        QTest::newRow("two entries") << "3/abc4/de/f" << QStringList{"abc", "de/f"};
        QTest::newRow("empty entry first") << "0/3/abc" << QStringList{"", "abc"};
        // Text without a slash still yields one empty entry, unlike a bad count before a slash,
        // which yields none.
        QTest::newRow("no slash: one empty entry") << "abc" << QStringList{""};
        // Reads as count 3 with "123", then count 2 with "4/".
        QTest::newRow("digits as entry") << "3/1232/4/" << QStringList{"123", "4/"};
        // Malformed records end the list quietly; what came before stays.
        QTest::newRow("count not a number") << "x/abc" << QStringList{};
        QTest::newRow("count beyond the text") << "5/ab" << QStringList{};
        QTest::newRow("count overflow") << "99999/abc" << QStringList{};
        QTest::newRow("negative count") << "-1/abc" << QStringList{};
        QTest::newRow("bad count after good entries")
            << "3/abc2/dex/ghi" << QStringList{"abc", "de"};
        QTest::newRow("count too long after good entries") << "3/abc9/short" << QStringList{"abc"};
        QTest::newRow("overflow after good entries") << "3/abc99999/abc" << QStringList{"abc"};
        QTest::newRow("no slash after good entries") << "3/abcrest" << QStringList{"abc", ""};
        // The same beyond the length the text helpers take in one piece.
        const QStringList longList = numberedSites(1500, 50);
        // Each entry takes 53 characters with its "50/", so the good part alone is 79,500 long.
        QTest::newRow("long list, then a count beyond the text")
            << StoredSitesText(longList) + "5/ab" << longList;
        QTest::newRow("long list, then a count not a number")
            << StoredSitesText(longList) + "12x/abc" << longList;
        QTest::newRow("long text without a slash") << QString(40000, u'a') << QStringList{""};
        QTest::newRow("long list after a zero-padded count")
            << "00000003/abc" + StoredSitesText(longList) << QStringList{"abc"} + longList;
    }
    void load() {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        storeSites(stored);
        QStringList sites{"left over"};
        LoadSiteList(sites);
        QCOMPARE(sites, expected);
        QCOMPARE(storedSites(), stored); // loading never rewrites a stored list
    }

    void roundTrip_data() {
        QTest::addColumn<QStringList>("sites");
        QTest::newRow("duplicates keep their places")
            << QStringList{"http://a/", "http://b/", "http://a/", "http://a/"};
        // Entries that look like counts must survive: "12/34" is stored as "5/12/34".
        QTest::newRow("slashes and digits")
            << QStringList{"12/34", "/", "0/", "9", "http://x/y/z.html"};
        QTest::newRow("empty entries") << QStringList{"", "a", ""};
        QTest::newRow("several thousand characters") << numberedSites(200, 40);
        QTest::newRow("beyond the helpers' 16-bit text") << numberedSites(1500, 50);
        // 32767 is the highest signed 16-bit count; the short neighbours show that reading resumes
        // at the right place after it.
        QTest::newRow("one entry of the largest size")
            << QStringList{"a", QString(32767, u'z'), "b"};
    }
    void roundTrip() {
        QFETCH(QStringList, sites);
        storeSites(StoredSitesText(sites));
        QStringList loaded;
        LoadSiteList(loaded);
        QCOMPARE(loaded, sites);
    }

    void storedForm() {
        QCOMPARE(StoredSitesText({"abc", "de/f"}), QStringLiteral("3/abc4/de/f"));
        QCOMPARE(StoredSitesText({}), QString());
        // One empty entry still leaves a record, so it differs from an empty list, which leaves no
        // text.
        QCOMPARE(StoredSitesText({""}), QStringLiteral("0/"));
        // An entry too long for its 16-bit count is left out; the rest is kept.
        QCOMPARE(StoredSitesText({"a", QString(32768, u'z'), "b"}), QStringLiteral("1/a1/b"));
    }

    // An emptied list is stored as nothing, so the next start brings back
    // the built-in list and stores it again.
    void emptiedListComesBackAsDefaults() {
        storeSites(StoredSitesText({}));
        QCOMPARE(storedSites(), QString());
        QStringList sites;
        LoadSiteList(sites);
        QCOMPARE(sites.size(), 39);
        QCOMPARE(storedSites(), StoredSitesText(sites));
    }

    // A store that cannot be written (its folder is a file) fails quietly.
    void unwritableStoreIsQuiet() {
        // This must be the very folder the store uses below XDG_CONFIG_HOME, or the write would
        // succeed and the last check fail.
        const QString folder = config_->path() + QStringLiteral("/Kelboro");
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // Closing leaves the empty file on disk, so no folder can be made under that name.
        blocker.close();
        QStringList sites;
        LoadSiteList(sites);
        // The caller still gets the full built-in list; just the storing is lost.
        QCOMPARE(sites.size(), 39);
        QCOMPARE(storedSites(), QString());
    }

private:
    std::unique_ptr<QTemporaryDir> config_;
};

QTEST_GUILESS_MAIN(TestSiteList)
#include "test_site_list.moc"
