/*
 * Shows a pane one page written to a temporary folder, then a missing file and a web address, and
 * checks the text after each change of source.
 */
#include "main_window/LocalPagePane.h"

#include <QTemporaryDir>
#include <QtTest>

class TestLocalPagePane : public QObject {
    Q_OBJECT
private slots:
    // A local page is shown as rich text; anything else leaves the pane empty.
    void showsLocalPagesOnly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString page = dir.filePath("page.html");
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>Tavrin <b>\xc3\xa9t\xc3\xa9</b></p>");
        file.close();

        LocalPagePane pane;
        pane.setSource(QUrl::fromLocalFile(page));
        QVERIFY(pane.text().contains(QStringLiteral("Tavrin <b>\u00e9t\u00e9</b>")));
        QCOMPARE(pane.textFormat(), Qt::RichText);

        pane.setSource(QUrl::fromLocalFile(dir.filePath("missing.html")));
        QVERIFY(pane.text().isEmpty());
        // The page is loaded again first, so that the empty text checked next comes from refusing
        // the web address and is not left over from the missing file.
        pane.setSource(QUrl::fromLocalFile(page));
        pane.setSource(QUrl(QStringLiteral("http://127.0.0.1/page.html")));
        QVERIFY(pane.text().isEmpty());
    }
};

QTEST_MAIN(TestLocalPagePane)
#include "test_local_page_pane.moc"
