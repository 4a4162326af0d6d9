#include "common/widgets/LabelPaintCache.h"

#include <QLabel>
#include <QtTest>

namespace {

// Two labels alike in everything but the cache, side by side in one window.
struct Twins {
    QWidget window;
    QLabel* cached = new QLabel(QStringLiteral("Press START button "), &window);
    QLabel* plain = new QLabel(QStringLiteral("Press START button "), &window);
    LabelPaintCache* cache;

    explicit Twins(std::size_t texts) {
        window.resize(260, 40);
        for (QLabel* label : {cached, plain}) {
            label->resize(253, 17);
            QFont font = label->font();
            font.setBold(true);
            font.setPointSizeF(8.25);
            label->setFont(font);
            label->setAutoFillBackground(true);
            QPalette colours = label->palette();
            colours.setColor(QPalette::Window, Qt::darkGray);
            colours.setColor(QPalette::WindowText, Qt::white);
            colours.setColor(QPalette::Disabled, QPalette::WindowText, Qt::lightGray);
            label->setPalette(colours);
        }
        plain->move(0, 20);
        cache = new LabelPaintCache(cached, texts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void setText(const QString& text, bool takeAtOnce = false) {
        cached->setText(text);
        plain->setText(text);
        if (takeAtOnce)
            cache->takePicture();
        settle();
    }
    // Lets the pictures be taken.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    bool alike() const {
        return cached->grab().toImage().convertToFormat(QImage::Format_RGB32) ==
               plain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

class TestLabelPaintCache : public QObject {
    Q_OBJECT
private slots:
    void paintsWhatTheLabelPaints_data() {
        QTest::addColumn<int>("texts");
        QTest::addColumn<bool>("takeAtOnce");
        QTest::newRow("one picture kept") << 1 << false;
        QTest::newRow("room for every text") << 4 << false;
        QTest::newRow("taken as the text changes") << 4 << true;
    }
    // Texts come back, one after another; whether copied or painted afresh,
    // the label looks as its twin without a cache.
    void paintsWhatTheLabelPaints() {
        QFETCH(int, texts);
        QFETCH(bool, takeAtOnce);
        Twins twins{std::size_t(texts)};
        const QStringList shown = {"Start TAVRIN",      "MOUSE speed (px.)", "Start TAVRIN",
                                   "TIME delay (sec.)", "MOUSE speed (px.)", "Start TAVRIN"};
        for (const QString& text : shown) {
            const int copies = twins.cache->copies();
            twins.setText(text, takeAtOnce);
            // A picture taken at once makes even the first paint a copy.
            if (takeAtOnce)
                QVERIFY(twins.cache->copies() > copies);
            QVERIFY2(twins.alike(), qPrintable(text));
            QVERIFY2(twins.alike(), qPrintable(text)); // the second look is a copy
        }
        QVERIFY(twins.cache->copies() > 0);
    }

    // Texts the label is told it will show are pictured before it shows them:
    // the first paint of each is a copy already, of what the label paints.
    void expectedTextsAreCopiesFromTheirFirstPaint() {
        Twins twins(4);
        const QStringList expected = {"Start TAVRIN", "MOUSE speed (px.)", "TIME delay (sec.)"};
        twins.cache->expect(expected);
        twins.cached->update();
        Twins::settle();
        for (const QString& text : expected) {
            const int copies = twins.cache->copies();
            twins.setText(text);
            QVERIFY2(twins.cache->copies() > copies, qPrintable(text));
            QVERIFY2(twins.alike(), qPrintable(text));
        }
        // A new look pictures them again.
        for (QLabel* label : {twins.cached, twins.plain})
            label->resize(200, 20);
        Twins::settle();
        const int copies = twins.cache->copies();
        twins.setText(expected.front());
        QVERIFY(twins.cache->copies() > copies);
        QVERIFY(twins.alike());
    }

    // A picture taken before the label's look changed is never shown after.
    void newLookDropsPictures_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("font") << 0;
        QTest::newRow("colours") << 1;
        QTest::newRow("size") << 2;
        QTest::newRow("disabled") << 3;
    }
    void newLookDropsPictures() {
        QFETCH(int, change);
        Twins twins(4);
        twins.setText(QStringLiteral("Start TAVRIN"));
        QVERIFY(twins.alike());
        const int copies = twins.cache->copies();
        QVERIFY(copies > 0);
        for (QLabel* label : {twins.cached, twins.plain}) {
            if (change == 0) {
                QFont font = label->font();
                font.setBold(false);
                label->setFont(font);
            } else if (change == 1) {
                QPalette colours = label->palette();
                colours.setColor(QPalette::WindowText, Qt::yellow);
                label->setPalette(colours);
            } else if (change == 2) {
                label->resize(200, 20);
            } else {
                label->setEnabled(false);
            }
        }
        Twins::settle();
        QVERIFY(twins.alike());
        Twins::settle();
        QVERIFY(twins.alike());
    }
};

QTEST_MAIN(TestLabelPaintCache)
#include "test_label_paint_cache.moc"
