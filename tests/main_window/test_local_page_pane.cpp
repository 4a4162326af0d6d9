/*
 * Writes small HTML files into a temporary folder, loads them into a pane through setSource and
 * compares the text the pane then holds. Each test builds its own folder and pane, so none depends
 * on another having run. Within a test one pane is loaded several times, which also checks that
 * nothing of the previous page or its notes stays behind.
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
        // The escapes are the UTF-8 bytes of "été"; the check below fails if the pane decodes the
        // file as Latin-1.
        file.write("<p>Tavrin <b>\xc3\xa9t\xc3\xa9</b></p>");
        // Closing flushes QFile's buffer, so the pane reads the whole page.
        file.close();

        LocalPagePane pane;
        pane.setSource(QUrl::fromLocalFile(page));
        QVERIFY(pane.text().contains(QStringLiteral("Tavrin <b>\u00e9t\u00e9</b>")));
        QCOMPARE(pane.textFormat(), Qt::RichText);

        pane.setSource(QUrl::fromLocalFile(dir.filePath("missing.html")));
        QVERIFY(pane.text().isEmpty());
        // Fills the pane again, so that the empty text below comes from the http address and not
        // from the missing file before it.
        pane.setSource(QUrl::fromLocalFile(page));
        pane.setSource(QUrl(QStringLiteral("http://127.0.0.1/page.html")));
        QVERIFY(pane.text().isEmpty());
    }

    // Notes take the place of what the page marks as theirs, or go at its
    // end; they are shown as written, never read as markup.
    void notesTakeTheirPlace_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("marked") << QByteArray("<p>a</p><!--notes--><p>b</p><!--/notes--><p>c</p>")
                                << "<p>a</p><p class=\"note\">x &lt;b&gt;</p><p>c</p>";
        // With no closing mark only the mark itself is replaced, so the paragraph after it stays.
        QTest::newRow("a mark alone") << QByteArray("<p>a</p><!--notes--><p>c</p>")
                                      << "<p>a</p><p class=\"note\">x &lt;b&gt;</p><p>c</p>";
        QTest::newRow("unmarked") << QByteArray("<p>a</p>")
                                  << "<p>a</p><p class=\"note\">x &lt;b&gt;</p>";
    }
    void notesTakeTheirPlace() {
        QFETCH(QByteArray, page);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("page.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page);
        file.close();
        LocalPagePane pane;
        pane.setSource(QUrl::fromLocalFile(file.fileName()), {QStringLiteral("x <b>")});
        QCOMPARE(pane.text(), shown);
        // Loaded without notes, the page comes back unchanged, marks included.
        pane.setSource(QUrl::fromLocalFile(file.fileName()));
        QCOMPARE(pane.text(), QString::fromUtf8(page));
    }
};

QTEST_MAIN(TestLocalPagePane)
#include "test_local_page_pane.moc"
