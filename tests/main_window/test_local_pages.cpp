#include "main_window/LocalPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Where the program looks for its local pages: beside itself (the build
// tree) or in share/tavrin/ next to its bin/ folder (an installed or unpacked
// package).
class TestLocalPages : public QObject {
    Q_OBJECT
private slots:
    void findsThePages_data() {
        QTest::addColumn<QStringList>(
            "startPages"); // folders, below the root, holding Support/start.html
        QTest::addColumn<QStringList>("otherFiles");
        QTest::addColumn<QString>("expected"); // below the root
        const QString bin = QStringLiteral("usr/bin");
        const QString share = QStringLiteral("usr/share/tavrin");
        QTest::newRow("build tree") << QStringList{bin} << QStringList{} << bin;
        QTest::newRow("installed") << QStringList{share} << QStringList{} << share;
        QTest::newRow("beside the program wins") << QStringList{bin, share} << QStringList{} << bin;
        QTest::newRow("nowhere: the program's folder") << QStringList{} << QStringList{} << bin;
        // Only the start page counts; a Support folder without it is not enough.
        QTest::newRow("installed folder lacks the start page")
            << QStringList{} << QStringList{share + "/Support/los.html"} << bin;
        QTest::newRow("a folder named like the start page")
            << QStringList{} << QStringList{share + "/Support/start.html/x"} << bin;
        QTest::newRow("another program's share folder")
            << QStringList{"usr/share/other"} << QStringList{} << bin;
    }
    void findsThePages() {
        QFETCH(QStringList, startPages);
        QFETCH(QStringList, otherFiles);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
        for (const QString& folder : startPages)
            otherFiles << folder + "/Support/start.html";
        for (const QString& file : otherFiles) {
            const QString path = root.filePath(file);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(localPagesFolder(root.filePath(QStringLiteral("usr/bin"))),
                 root.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(TestLocalPages)
#include "test_local_pages.moc"
