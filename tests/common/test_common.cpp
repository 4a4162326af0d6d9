#include "common/NumberText.h"
#include "common/RandomSource.h"
#include "common/Rounding.h"
#include "common/StringTable.h"

#include <QtTest>

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void rounding_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        // Ties go to the even neighbour: rounding half up would turn 2.5 into 3, and rounding half
        // away from zero would turn -2.5 into -3.
        QTest::newRow("2.5 to even") << 2.5 << 2;
        QTest::newRow("3.5 to even") << 3.5 << 4;
        QTest::newRow("-2.5 to even") << -2.5 << -2;
        QTest::newRow("0.5 to zero") << 0.5 << 0;
        QTest::newRow("2.6 up") << 2.6 << 3;
        // Values beyond 16 bits stop at the nearest limit instead of wrapping round.
        QTest::newRow("clamped high") << 1e9 << 32767;
        QTest::newRow("clamped low") << -1e9 << -32768;
        QTest::newRow("edge of range") << 32767.4 << 32767;
    }
    void rounding() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(int(roundToInt16(value)), expected);
    }

    void roundToInt32Range() {
        QCOMPARE(roundToInt32(2147483647.0), std::optional<std::int32_t>(2147483647));
        // Unlike the 16-bit version, this one gives no value when the result does not fit. The
        // rounded number is what counts: 2147483647.6 becomes 2147483648, one too many, while
        // -2147483648.4 becomes -2147483648, which still fits.
        QCOMPARE(roundToInt32(2147483647.6), std::nullopt);
        QCOMPARE(roundToInt32(-2147483648.4), std::optional<std::int32_t>(-2147483647 - 1));
        QCOMPARE(roundToInt32(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    }

    void formatting_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("de");
        QTest::newRow("tenth") << 0.1 << "0.1"
                               << "0,1";
        // In binary this product is slightly more than 0.3 (0.30000000000000004), and that error
        // must not show in the text.
        QTest::newRow("three tenths") << 3 * 0.1 << "0.3"
                                      << "0,3";
        QTest::newRow("whole") << 10.0 << "10"
                               << "10";
        QTest::newRow("negative") << -1.0 << "-1"
                                  << "-1";
        QTest::newRow("negative zero") << -0.0 << "0"
                                       << "0";
        // German would normally group this as 123.456.789.
        QTest::newRow("no group separator") << 123456789.0 << "123456789"
                                            << "123456789";
        QTest::newRow("thousandth") << 0.001 << "0.001"
                                    << "0,001";
        QTest::newRow("0.101") << 0.001 + 0.1 << "0.101"
                               << "0,101";
    }
    void formatting() {
        QFETCH(double, value);
        QFETCH(QString, c);
        QFETCH(QString, de);
        QCOMPARE(NumberText::format(value, QLocale::c()), c);
        QCOMPARE(NumberText::format(value, QLocale(QLocale::German, QLocale::Germany)), de);
    }

    void parsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "0.25"
                               << "C" << true << 0.25;
        // Blanks around the number are accepted, but a stray letter after it, as in "0.25x" below,
        // rejects the whole text.
        QTest::newRow("blanks") << "  3 "
                                << "C" << true << 3.0;
        QTest::newRow("exponent") << "1e2"
                                  << "C" << true << 100.0;
        QTest::newRow("sign") << "-4"
                              << "C" << true << -4.0;
        QTest::newRow("empty") << ""
                               << "C" << false << 0.0;
        QTest::newRow("lone sign") << "-"
                                   << "C" << false << 0.0;
        QTest::newRow("word") << "Not use"
                              << "C" << false << 0.0;
        QTest::newRow("trailing letter") << "0.25x"
                                         << "C" << false << 0.0;
        // The largest double is about 1.8e308, so this text must be refused rather than read as
        // infinity.
        QTest::newRow("infinity") << "1e400"
                                  << "C" << false << 0.0;
        QTest::newRow("decimal comma") << "2,5"
                                       << "de_DE" << true << 2.5;
        QTest::newRow("point in de") << "2.5"
                                     << "de_DE" << false << 0.0; // not its decimal sign
    }
    void parsing() {
        QFETCH(QString, text);
        QFETCH(QString, localeName);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto got = NumberText::parse(text, QLocale(localeName));
        QCOMPARE(got.has_value(), ok);
        // Rows that must fail carry 0.0 only as a filler, and an empty optional must not be
        // dereferenced.
        if (ok)
            QCOMPARE(*got, value);
    }

    // Every run starts from the same state: the first numbers are always
    // these, from a fresh generator and from the program's shared one.
    void randomIsRepeatableAndInRange() {
        const float first[] = {0.947033465f, 0.484691799f, 0.160114169f,
                               0.129337788f, 0.165312111f, 0.436758101f};
        ProgramRandom fresh;
        // For floats QCOMPARE allows a relative difference of about 1 in 100000, so the last
        // digits are not checked exactly.
        for (float expected : first)
            QCOMPARE(fresh.next(), expected);
        // A draw from the shared generator anywhere earlier in this process would shift the
        // sequence and fail here.
        for (float expected : first)
            QCOMPARE(programRandom().next(), expected);

        ProgramRandom a;
        double sum = 0;
        for (int i = 0; i < 100000; ++i) {
            const float x = a.next();
            QVERIFY(x >= 0.0f && x < 1.0f);
            sum += x;
        }
        // The mean of this many even draws strays by about 0.001, so 0.01 leaves ample room.
        QVERIFY(qAbs(sum / 100000 - 0.5) < 0.01);
    }

    void stringTable() {
        QCOMPARE(loadString(Str::NotUse), QStringLiteral("Not use"));
        QCOMPARE(Str::NotUse, 124); // the names keep the table's numbers
        QCOMPARE(loadString(133), QStringLiteral("Please input new site address:"));
        QVERIFY(loadString(102).isEmpty());
        // The stored values' names are no text of the table (SettingsTable.h):
        // their numbers are free, and what is left keeps its own.
        for (int stored : {117, 121, 122, 123, 126, 127, 128, 130, 134})
            QVERIFY2(loadString(stored).isEmpty(), qPrintable(QString::number(stored)));
        QCOMPARE(loadString(125), QStringLiteral("Web browsing speed (0 - disabled)"));
        QCOMPARE(loadString(131), QStringLiteral("Edit site list"));
    }
};

QTEST_APPLESS_MAIN(TestCommon)
#include "test_common.moc"
