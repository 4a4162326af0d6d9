#include "common/widgets/Pictures.h"

#include <QFile>
#include <QtTest>

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    // Each picture comes at its base size and twice that, for high-DPI
    // screens; reading them loads no image plug-in.
    void bothSizesWithoutPlugins_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("window") << "tavrin" << QSize(32, 32);
        QTest::newRow("timer") << "timer" << QSize(16, 16);
        QTest::newRow("sites") << "sites" << QSize(16, 16);
        QTest::newRow("about box") << "about" << QSize(64, 88);
    }
    void bothSizesWithoutPlugins() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QIcon icon = programPicture(name);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(size, 1.0).size(), size);
        QCOMPARE(icon.pixmap(size, 2.0).size(), 2 * size); // the double-size copy, not scaled
        QVERIFY(icon.availableSizes().contains(2 * size));

        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("imageformats"));
    }

    void unknownPictureIsEmpty() { QVERIFY(programPicture(QStringLiteral("no-such")).isNull()); }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
