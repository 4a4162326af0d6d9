// The parameter fields' rules as plain logic, with the nesting that writing
// back into a field causes played out the way the window does it.
#include "FakeTimer.h"
#include "main_window/ParameterFields.h"
#include "main_window/StartDefaults.h"

#include <QtTest>

using namespace ParameterFields;

namespace {
// Rows where a rule refuses the input expect these start values back, such as speed 3 after a lone
// minus.
MainWindowState defaults() {
    MainWindowState s;
    SetStartDefaults(s);
    return s;
}

// A text field that reports every change, as the window's fields do: a write
// of a different text runs the rule again before it returns.
struct Field {
    QString text;
    std::function<FieldOutcome(const QString&)> rule;
    int runs = 0;
    void set(const QString& t) {
        // This ends the nesting: a rule that writes back what the field already shows is not run
        // again. Typing "3.50" runs the speed rule, which writes back "3.5"; that text runs the
        // rule once more, and a further "3.5" would stop here.
        if (t == text)
            return;
        // Stored before the rule runs, so a nested call compares with the new text and not with
        // the old one.
        text = t;
        ++runs;
        // The outcome is applied after the rule has returned, so the nested run sees the state the
        // outer run left, and the last run decides what stands.
        const FieldOutcome o = rule(text);
        if (o.writeBack)
            set(*o.writeBack);
    }
};
} // namespace

class TestParameterFields : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A tick is a tenth of the shown number, rounded half to even: "0.25" is 2.5 ticks and gives
    // 2, "0.06" is 0.6 and gives 1. Valid text stays as typed even when the ticks are coarser.
    // Text that is no number, or does not fit 32 bits, leaves the ticks alone and shows them
    // again, so 25 ticks come back as "2.5".
    void delay_data() {
        QTest::addColumn<int>("ticksBefore");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("0.5 gives 5") << 1 << "0.5" << 5 << "0.5" << false;
        QTest::newRow("1.23 gives 12, text kept") << 1 << "1.23" << 12 << "1.23" << false;
        QTest::newRow("0.06 gives 1") << 3 << "0.06" << 1 << "0.06" << false;
        // Below one tick the field is corrected to "0.1", and these are the rows that expect the
        // timer to be restarted.
        QTest::newRow("0 becomes 0.1") << 5 << "0" << 1 << "0.1" << true;
        QTest::newRow("0.05 is half to even 0") << 5 << "0.05" << 1 << "0.1" << true;
        QTest::newRow("negative") << 5 << "-3" << 1 << "0.1" << true;
        QTest::newRow("0.25 pasted") << 1 << "0.25" << 2 << "0.25" << false;
        QTest::newRow("letter brings back last") << 2 << "0.25x" << 2 << "0.2" << false;
        QTest::newRow("empty brings back last") << 25 << "" << 25 << "2.5" << false;
        QTest::newRow("beyond 32 bits is not a number") << 7 << "1e9" << 7 << "0.7" << false;
        QTest::newRow("largest that fits")
            << 7 << "214748364.7" << 2147483647 << "214748364.7" << false;
    }
    void delay() {
        QFETCH(int, ticksBefore);
        QFETCH(QString, typed);
        QFETCH(int, ticks);
        QFETCH(QString, shown);
        QFETCH(bool, restarted);
        MainWindowState s = defaults();
        s.DelayTicks = ticksBefore;
        FakeTimer mover;
        // Marked as running because the correction restarts a running timer;
        // delayZeroDoesNotStartAStoppedTimer covers the other case.
        mover.active = true;
        // The field starts with a text that no row types, so the equal-text check cannot skip the
        // first run of the rule.
        Field f{QStringLiteral("?"), [&](const QString& t) { return edDelay_Change(t, s, mover); }};
        f.set(typed);
        QCOMPARE(s.DelayTicks, ticks);
        QCOMPARE(f.text, shown);
        // The whole log is compared, so the nested run on "0.1" must not add a second restart. One
        // tick is an interval of 100.
        const QStringList restart{"stop", "interval 100", "start"};
        QCOMPARE(mover.log(), restarted ? restart : QStringList());
    }

    void delayZeroDoesNotStartAStoppedTimer() {
        MainWindowState s = defaults();
        FakeTimer mover;
        const FieldOutcome o = edDelay_Change(QStringLiteral("0"), s, mover);
        QCOMPARE(o.writeBack, std::optional<QString>(QStringLiteral("0.1")));
        QVERIFY(mover.calls.empty());
    }

    // Unlike the delay, an accepted speed is rewritten in its shortest form. A negative number
    // becomes 0, while text that is no number keeps the speed of 3.
    void speed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("3.50 normalised") << "3.50" << 3.5 << "3.5";
        QTest::newRow("03 normalised") << "03" << 3.0 << "3";
        QTest::newRow("point after whole number vanishes") << "3." << 3.0 << "3";
        QTest::newRow("negative pasted") << "-4" << 0.0 << "0";
        QTest::newRow("lone minus") << "-" << 3.0 << "3";
        QTest::newRow("word") << "fast" << 3.0 << "3";
        QTest::newRow("no upper limit") << "100000" << 100000.0 << "100000";
    }
    void speed() {
        QFETCH(QString, typed);
        QFETCH(double, speed);
        QFETCH(QString, shown);
        MainWindowState s = defaults();
        Field f{QStringLiteral("3"), [&](const QString& t) { return edSpeed_Change(t, s); }};
        f.set(typed);
        QCOMPARE(s.MouseSpeed, speed);
        QCOMPARE(f.text, shown);
    }

    // Times from 1 up are accepted and also become the page time. Anything lower turns browsing
    // off, which is held as -1 and shown as "Not use".
    void browseTime_data() {
        QTest::addColumn<double>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("browse");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("page");
        QTest::newRow("15 accepted") << -1.0 << "15" << 15.0 << "15" << 15.0;
        QTest::newRow("1 accepted") << 10.0 << "1" << 1.0 << "1" << 1.0;
        QTest::newRow("0.5 turns off") << 10.0 << "0.5" << -1.0 << "Not use" << 7.0;
        QTest::newRow("0 turns off") << 10.0 << "0" << -1.0 << "Not use" << 7.0;
        // The written-back 10 is read again by the nested run: a full page time.
        QTest::newRow("letter brings back 10") << 10.0 << "10.0x" << 10.0 << "10" << 10.0;
        QTest::newRow("letter while off") << -1.0 << "x" << -1.0 << "Not use" << 7.0;
        QTest::newRow("stored 0 shows off as -1") << 0.0 << "" << -1.0 << "Not use" << 7.0;
    }
    void browseTime() {
        QFETCH(double, before);
        QFETCH(QString, typed);
        QFETCH(double, browse);
        QFETCH(QString, shown);
        QFETCH(double, page);
        MainWindowState s = defaults();
        s.BrowseTime = before;
        // A marker that no row types: if it is still 7 at the end, no run accepted a time. Turning
        // browsing off therefore has to leave the page time alone, even though "Not use" goes
        // through the rule again.
        s.PageSeconds = 7;
        Field f{QStringLiteral("?"), [&](const QString& t) { return edBrowseTime_Change(t, s); }};
        f.set(typed);
        QCOMPARE(s.BrowseTime, browse);
        QCOMPARE(f.text, shown);
        QCOMPARE(s.PageSeconds, page);
    }

    void delayArrows() {
        MainWindowState s = defaults();
        FakeTimer mover;
        Field f{QStringLiteral("0.1"),
                [&](const QString& t) { return edDelay_Change(t, s, mover); }};
        // One tick is the lowest delay, so the down arrow stays there.
        f.set(udDelay_Click(s, false));
        QCOMPARE(s.DelayTicks, 1);
        QCOMPARE(f.text, QStringLiteral("0.1"));
        // Set behind the field's back, which still shows "0.1": the arrow counts from the state,
        // so 9 + 1 gives 10 ticks, shown as "1".
        s.DelayTicks = 9;
        f.set(udDelay_Click(s, true));
        QCOMPARE(f.text, QStringLiteral("1"));
        QCOMPARE(s.DelayTicks, 10);
        // The up arrow has to stop at the largest 32-bit value, as one more tick would overflow.
        s.DelayTicks = std::numeric_limits<std::int32_t>::max();
        f.set(udDelay_Click(s, true));
        QCOMPARE(s.DelayTicks, std::numeric_limits<std::int32_t>::max());
    }

    void speedArrows() {
        MainWindowState s = defaults();
        Field f{QStringLiteral("3"), [&](const QString& t) { return edSpeed_Change(t, s); }};
        f.set(udSpeed_Click(s, true));
        // The step is set by a call of its own, after the field's rule has stored the new speed.
        // It takes the whole part here: 3.1 gives 3 and, further down, 2.4 gives 2.
        speedArrowSetStep(s);
        QCOMPARE(f.text, QStringLiteral("3.1"));
        QCOMPARE(int(s.StepX), 3);
        // With the click above this makes thirty: 3 + 30 × 0.1 = 6. As 0.1 has no exact binary
        // form, the text would show it if rounding errors piled up.
        for (int i = 1; i < 30; ++i)
            f.set(udSpeed_Click(s, true));
        QCOMPARE(f.text, QStringLiteral("6"));
        QCOMPARE(s.MouseSpeed, 6.0);

        f.set(QStringLiteral("2.5"));
        f.set(udSpeed_Click(s, false));
        speedArrowSetStep(s);
        QCOMPARE(f.text, QStringLiteral("2.4"));
        QCOMPARE(int(s.StepX), 2);

        // A full step down would give -0.05; the speed stops at 0 instead.
        f.set(QStringLiteral("0.05"));
        f.set(udSpeed_Click(s, false));
        QCOMPARE(s.MouseSpeed, 0.0);
        QCOMPARE(f.text, QStringLiteral("0"));

        s.MouseSpeed = 1e12;
        speedArrowSetStep(s);
        QCOMPARE(int(s.StepX), 32767); // a speed beyond 16 bits gives the largest step
    }

    void browseArrowsKeepTheirOwnValue() {
        MainWindowState s = defaults();
        BrowseArrows arrows;
        Field f{QStringLiteral("10"), [&](const QString& t) { return edBrowseTime_Change(t, s); }};
        f.set(*arrows.click(true)); // from the arrows' own 30, not the field's 10
        QCOMPARE(f.text, QStringLiteral("31"));
        QCOMPARE(s.BrowseTime, 31.0);
        // One step down from 1 falls below the shortest accepted time, so the field's rule turns
        // browsing off.
        arrows.value = 1;
        f.set(*arrows.click(false));
        QCOMPARE(f.text, QStringLiteral("Not use"));
        QCOMPARE(s.BrowseTime, -1.0);
        // At either end, here and at 1000 below, a click yields no text. That is why the result
        // may be dereferenced unchecked just where the value can still move.
        QCOMPARE(arrows.click(false), std::nullopt);
        arrows.value = 1000;
        QCOMPARE(arrows.click(true), std::nullopt);
    }

    void decimalCommaLocale() {
        // With a decimal comma both directions must follow the locale: "2,5" is read as 25 ticks,
        // and after a bad letter the same ticks are written back as "2,5", not "2.5".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        MainWindowState s = defaults();
        FakeTimer mover;
        Field delay{QStringLiteral("?"),
                    [&](const QString& t) { return edDelay_Change(t, s, mover); }};
        delay.set(QStringLiteral("2,5"));
        QCOMPARE(s.DelayTicks, 25);
        delay.set(QStringLiteral("x"));
        QCOMPARE(delay.text, QStringLiteral("2,5"));
        QLocale::setDefault(QLocale::c());
    }
};

// No application object is needed, since the rules are called directly and the timer is a fake.
QTEST_APPLESS_MAIN(TestParameterFields)
#include "test_parameter_fields.moc"
