/*
 * Feeds a table of deletions one at a time to selectionAfterDelete and compares the position it
 * selects. Positions count from 1, 0 means no selection, and rowsLeft is the count after the
 * deletion.
 */
#include "browsing/editor/SiteSelection.h"

#include <QtTest>

class TestSiteSelection : public QObject {
    Q_OBJECT
private slots:
    void afterDelete_data() {
        QTest::addColumn<int>("deletedPos");
        QTest::addColumn<int>("rowsLeft");
        QTest::addColumn<int>("selected");
        QTest::newRow("first of five: the next, now first") << 1 << 4 << 1;
        QTest::newRow("third of five: the former fourth") << 3 << 4 << 3;
        // Position 5 no longer exists among 4 rows, so the selection falls back to 4.
        QTest::newRow("last of five: the new last") << 5 << 4 << 4;
        QTest::newRow("last of two: the one left") << 2 << 1 << 1;
        QTest::newRow("first of two: the one left") << 1 << 1 << 1;
        QTest::newRow("only row: none") << 1 << 0 << 0;
    }
    void afterDelete() {
        QFETCH(int, deletedPos);
        QFETCH(int, rowsLeft);
        QFETCH(int, selected);
        QCOMPARE(selectionAfterDelete(deletedPos, rowsLeft), selected);
    }
};

QTEST_APPLESS_MAIN(TestSiteSelection)
#include "test_site_selection.moc"
