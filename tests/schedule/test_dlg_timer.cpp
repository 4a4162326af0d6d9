/*
 * Drives the real timer dialog with simulated keys and clicks and checks its layout, its number
 * fields, the ways it closes and its part in SetUpTimer. Since exec() blocks, the modal tests
 * queue their actions first and let the dialog's own event loop run them; the results are read
 * once exec() has returned. A new owner and dialog are made for each test row, both lengths
 * starting at 1 minute. The last test puts the dialog behind a fake host, to follow typed minutes
 * into the seconds of the main window's state.
 */
#include "TextFits.h"
#include "common/widgets/UpDownArrows.h"
#include "schedule/SetUpTimer.h"
#include "schedule/dlgTimer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Runs `action` once the dialog's modal loop is running. A dialog the action
// left open (a failed check returns early) is cancelled, so a failure never
// hangs the test.
void whenShown(dlgTimer& dlg, std::function<void()> action) {
    // Must be queued before exec(): the zero timer fires when the modal loop first handles events.
    // The action is moved into the lambda because whenShown returns before it runs, while dlg is
    // held by reference and must still be alive then. As the timer's context, dlg also cancels the
    // call if it is destroyed first.
    QTimer::singleShot(0, &dlg, [&dlg, action = std::move(action)] {
        action();
        if (dlg.isVisible())
            dlg.reject();
    });
}

int execWith(dlgTimer& dlg, std::function<void()> action) {
    whenShown(dlg, std::move(action));
    return dlg.exec();
}

// Types into a field as a user would: '<' is the left arrow key, '#' backspace,
// '*' select all, anything else that character.
void type(QLineEdit* edit, const QString& keys) {
    // Keys go one at a time, so the field's correction runs between them and later keys meet the
    // corrected text. "*25<." selects the old text, types 25, steps left between the digits and
    // inserts the point, giving 2.5.
    edit->setFocus();
    for (QChar ch : keys) {
        if (ch == '<')
            QTest::keyClick(edit, Qt::Key_Left);
        else if (ch == '#')
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (ch == '*')
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        else
            QTest::keyClicks(edit, QString(ch));
    }
}

struct Host : ScheduleHost {
    dlgTimer& dlg;
    QStringList calls;
    struct : TimerPort {
        bool active = false;
        bool isActive() const override { return active; }
        void start() override { active = true; }
        void stop() override { active = false; }
        void setInterval(int) override {}
    } timer;
    explicit Host(dlgTimer& d) : dlg(d) {}
    TimerDialogPort& timerDialog() override { return dlg; }
    // Logs the call and leaves the state and the timer alone, so the WorkPhase and timer values
    // checked later come from SetUpTimer itself.
    void cbStart_Click() override { calls << "toggle"; }
    void setStartToolTip(const QString& t) override { calls << t; }
    void showStartPage() override { calls << "startPage"; }
    TimerPort& tmTimer() override { return timer; }
};

} // namespace

class TestDlgTimer : public QObject {
    Q_OBJECT
    QWidget* owner = nullptr;
    // A child of owner, which deletes it. Deleting it separately is not needed, and the pointer is
    // stale once owner is gone.
    dlgTimer* dlg = nullptr;

    // Finds children by object name and gives null for an unknown one, so renaming a widget in the
    // dialog breaks these tests at the first use of the result.
    QLineEdit* edit(const char* name) { return dlg->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) { return dlg->findChild<QPushButton*>(name); }

private slots:
    // The expected texts use a decimal point. Set before the first dialog is built, so a comma
    // locale on the machine can't change them.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // QTest calls this before each data row too, so text typed in one row can't reach the next.
    // The 1 in both fields is the value that refused input falls back to in the typing rows.
    void init() {
        owner = new QWidget;
        owner->setGeometry(100, 100, 600, 400);
        owner->show();
        dlg = new dlgTimer(owner);
        dlg->setPeriod(1);
        dlg->setWork(1);
    }
    void cleanup() {
        delete owner; // and the dialog with it
        owner = nullptr;
        dlg = nullptr;
    }

    void layout() {
        QCOMPARE(dlg->windowTitle(), QString("Set up Timer"));
        QCOMPARE(dlg->size(), QSize(271, 113));
        // Equal minimum and maximum sizes mean the user can't resize the dialog.
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
        QVERIFY(
            !(dlg->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(edit("edPeriod")->y() < edit("edWork")->y()); // pause row first
        QCOMPARE(dlg->findChild<QLabel*>("lblPeriod")->text(), QString("Pause time"));
        QCOMPARE(dlg->findChild<QLabel*>("lblWork")->text(), QString("Work time "));
        // Every label shows its whole text, and none runs under its field.
        for (QLabel* label : dlg->findChildren<QLabel*>())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        QVERIFY(dlg->findChild<QLabel*>("lblPeriod")->geometry().right() < edit("edPeriod")->x());
        QVERIFY(dlg->findChild<QLabel*>("lblWork")->geometry().right() < edit("edWork")->x());
        QVERIFY(button("OKButton")->isDefault());
        QCOMPARE(button("OKButton")->text(), QString("Start"));
        QCOMPARE(button("OKButton")->toolTip(), QString("Start timer"));
        QCOMPARE(button("CancelButton")->text(), QString("Cancel"));
        QCOMPARE(dlg->findChild<UpDownArrows*>("udPeriod")->toolTip(),
                 QString("Pause period(min.)"));
        QCOMPARE(dlg->findChild<UpDownArrows*>("udWork")->toolTip(), QString("Work period (min.)"));
    }

    // A five-digit number of minutes (ten weeks) shows whole in each field,
    // and the arrows and the "minutes." label keep clear of the field.
    void fiveDigitsShowWhole_data() {
        // The columns hold object names, so one test body serves both rows of the dialog.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("arrows");
        QTest::addColumn<QString>("unit");
        QTest::newRow("pause time") << "edPeriod"
                                    << "udPeriod"
                                    << "lblPeriodMinutes";
        QTest::newRow("work time") << "edWork"
                                   << "udWork"
                                   << "lblWorkMinutes";
    }
    void fiveDigitsShowWhole() {
        QFETCH(QString, field);
        QFETCH(QString, arrows);
        QFETCH(QString, unit);
        dlg->setPeriod(88888);
        dlg->setWork(99999);
        dlg->show();
        // Widths are measured once the window is exposed, when the layout and fonts that the user
        // sees are in force.
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QLineEdit* box = edit(qPrintable(field));
        // Five characters exactly: no grouping separator, decimals or exponent may creep in.
        QVERIFY(box->text().size() == 5);
        QVERIFY2(TextFits::showsWholeText(*box),
                 qPrintable(QStringLiteral("%1 cut off in a field %2 px wide")
                                .arg(box->text())
                                .arg(box->width())));
        const QRect arrowsAt = dlg->findChild<UpDownArrows*>(arrows)->geometry();
        // QRect::right() is left + width - 1, the last column inside the field. The arrows may
        // therefore touch the field, while the label must start beyond the arrows' last column.
        QVERIFY(arrowsAt.left() >= box->geometry().right());
        QVERIFY(dlg->findChild<QLabel*>(unit)->x() > arrowsAt.right());
    }

    // Properties written before the window is shown fill the fields.
    void propertiesFillFields() {
        QCOMPARE(edit("edPeriod")->text(), QString("1"));
        QCOMPARE(edit("edWork")->text(), QString("1"));
        dlg->setPeriod(0.5);
        QCOMPARE(edit("edPeriod")->text(), QString("0.5"));
        QCOMPARE(dlg->Period(), 0.5);
        // Reads through the meta-object, so Work has to remain a property by that name as well as
        // a C++ getter; an unknown name would give 0 here.
        QCOMPARE(dlg->property("Work").toDouble(), 1.0);
    }

    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("work");
        QTest::newRow("replace with 3") << "*3"
                                        << "3" << 3.0;
        // Zero is no valid length: the field returns to the last good value, 1. The next three
        // rows end the same way for a minus, letters and an emptied field.
        QTest::newRow("replace with 0") << "*0"
                                        << "1" << 1.0;
        QTest::newRow("minus refused") << "*-"
                                       << "1" << 1.0;
        QTest::newRow("letters") << "*abc"
                                 << "1" << 1.0;
        QTest::newRow("deleted") << "*#"
                                 << "1" << 1.0;
        QTest::newRow("trailing point dropped") << "*2."
                                                << "2" << 2.0;
        QTest::newRow("point between digits") << "*25<."
                                              << "2.5" << 2.5;
        // With no '*' the zeros follow the 1 already in the field, making 100000.
        QTest::newRow("appended") << "00000"
                                  << "100000" << 100000.0;
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(double, work);
        execWith(*dlg, [&] {
            type(edit("edWork"), keys);
            dlg->close();
        });
        QCOMPARE(edit("edWork")->text(), shown);
        QCOMPARE(dlg->Work(), work); // read after the window closed
        QCOMPARE(dlg->Period(), 1.0);
    }

    // A pasted text is corrected at once.
    void pasted() {
        // setText sends textChanged but not textEdited, so this passes only if the correction also
        // covers text that was not typed.
        edit("edPeriod")->setText("05");
        QCOMPARE(edit("edPeriod")->text(), QString("5"));
        edit("edPeriod")->setText("1.50");
        QCOMPARE(edit("edPeriod")->text(), QString("1.5"));
        QCOMPARE(dlg->Period(), 1.5);
    }

    void arrowButtons() {
        auto* udWork = dlg->findChild<UpDownArrows*>("udWork");
        auto* udPeriod = dlg->findChild<UpDownArrows*>("udPeriod");
        dlg->show();
        QTest::mouseClick(udWork->downButton(), Qt::LeftButton);
        QCOMPARE(edit("edWork")->text(), QString("0.9"));
        // One step down from 0.1 would reach zero, so the field stops at 0.001. The step up then
        // adds 0.1 to that floor and shows 0.101, not 0.1.
        dlg->setPeriod(0.1);
        QTest::mouseClick(udPeriod->downButton(), Qt::LeftButton);
        QCOMPARE(edit("edPeriod")->text(), QString("0.001"));
        QTest::mouseClick(udPeriod->upButton(), Qt::LeftButton);
        QCOMPARE(edit("edPeriod")->text(), QString("0.101"));
        QCOMPARE(dlg->Period(), 0.101);
        QCOMPARE(dlg->Work(), 0.9);
        dlg->close();
    }

    // Each showing starts with IsOk false, whatever the last one left.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Start button") << "start" << true;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("Cancel button") << "cancel" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void closing() {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        // Accepts the dialog once to leave IsOk true. Without this first round, the check inside
        // the second could pass merely because the flag had never been set.
        execWith(*dlg, [&] { button("OKButton")->click(); });
        QVERIFY(dlg->IsOk());
        execWith(*dlg, [&] {
            QVERIFY(!dlg->IsOk());
            // Every way of closing is preceded by the same edit, so the final check can show that
            // Work follows the typing and not the button.
            type(edit("edWork"), "*7");
            if (how == "enter")
                QTest::keyClick(edit("edWork"), Qt::Key_Return);
            else if (how == "start")
                QTest::mouseClick(button("OKButton"), Qt::LeftButton);
            else if (how == "esc")
                QTest::keyClick(edit("edWork"), Qt::Key_Escape);
            else if (how == "cancel")
                QTest::mouseClick(button("CancelButton"), Qt::LeftButton);
            else
                dlg->close();
        });
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->IsOk(), ok);
        QCOMPARE(dlg->Work(), 7.0); // the field's last value, even after Cancel
    }

    // The program's timers go on ticking while the dialog waits modally, and
    // the dialog stands centred over its owner.
    void timersTickDuringExec() {
        int ticksWhileOpen = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] {
            if (dlg->isVisible())
                ++ticksWhileOpen;
        });
        ticker.start();
        QPoint offset;
        // Closes the dialog after 200 ms; without it exec() would not return. At 10 ms a tick,
        // about 20 could fit, and asking for 3 leaves room for a slow machine.
        QTimer::singleShot(200, dlg, [&] {
            offset = dlg->geometry().center() - owner->geometry().center();
            button("OKButton")->click();
        });
        QCOMPARE(dlg->exec(), int(QDialog::Accepted));
        QVERIFY2(ticksWhileOpen >= 3, qPrintable(QString::number(ticksWhileOpen)));
        // QRect centres are whole pixels, so odd and even sizes can differ slightly; two pixels in
        // total are allowed.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The set-up sequence with the real dialog: the lengths typed in minutes
    // come back in seconds.
    void setUpWithDialog() {
        MainWindowState s;
        s.WorkSeconds = 60;
        s.PauseSeconds = 60;
        s.PhaseSeconds = 1;
        Host host(*dlg);
        // Uses whenShown alone, because SetUpTimer opens the dialog itself. The action has to be
        // waiting before that call.
        whenShown(*dlg, [&] {
            QCOMPARE(edit("edPeriod")->text(), QString("1"));
            type(edit("edPeriod"), "*3");
            type(edit("edWork"), "*25<.");
            QTest::keyClick(edit("edWork"), Qt::Key_Return);
        });
        SetUpTimer(s, host);
        // 3 minutes give 180 s and 2.5 minutes give 150 s.
        QCOMPARE(s.PauseSeconds, 180.0);
        QCOMPARE(s.WorkSeconds, 150.0);
        QVERIFY(s.WorkPhase);
        QVERIFY(host.timer.active);
        QCOMPARE(host.calls, (QStringList{"toggle", "Stop TIMER", "startPage"}));

        // Shown again, the dialog offers the lengths now in force.
        whenShown(*dlg, [&] {
            // 180 s and 150 s come back as 3 and 2.5 minutes, so the round trip through seconds
            // leaves the texts as typed.
            QCOMPARE(edit("edPeriod")->text(), QString("3"));
            QCOMPARE(edit("edWork")->text(), QString("2.5"));
            dlg->close();
        });
        SetUpTimer(s, host);
        QCOMPARE(s.WorkSeconds, 150.0);
        // Still the three entries from the first run: closing without Start adds no toggle,
        // tooltip or page.
        QCOMPARE(host.calls.size(), 3);
    }
};

QTEST_MAIN(TestDlgTimer)
#include "test_dlg_timer.moc"
