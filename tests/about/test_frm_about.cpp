#include "about/StartSysInfo.h"
#include "about/frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// No tool anywhere; records the message instead of showing one.
struct NoToolSystem : MachineStoreReader, FileProbe, ProgramStarter, ToolFinder, MessagePort {
    QStringList messages;
    bool readValue(const QString&, const QString&, QString& value) override {
        value.clear();
        return false;
    }
    bool exists(const QString&) override { return false; }
    bool start(const QString&) override { return false; }
    QString find(const QString&) override { return {}; }
    void show(const QString&, const QString& text) override { messages << text; }
    SysInfoPorts ports() { return {*this, *this, *this, *this, *this}; }
    // Lends its ports to each box made; `owners` records the boxes they were made for.
    frmAbout::SysInfoMaker maker() {
        return [this](QWidget* dialog) {
            owners << dialog;
            return std::make_unique<Lent>(ports());
        };
    }
    QList<QWidget*> owners;

private:
    struct Lent final : SysInfoSystem {
        explicit Lent(SysInfoPorts p) : lent(p) {}
        SysInfoPorts ports() override { return lent; }
        SysInfoPorts lent;
    };
};

// A missing label gives a text such as "<no lblTitle>", so the comparison fails with the name in
// its output instead of crashing on a null pointer.
QString labelText(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

QPushButton* button(QWidget& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(name);
}

} // namespace

class TestFrmAbout : public QObject {
    Q_OBJECT
    std::unique_ptr<NoToolSystem> sys_; // a fresh one for each test

private slots:
    void init() { sys_ = std::make_unique<NoToolSystem>(); }

    // The captions are rebuilt at each opening and come out the same.
    void captionsAtTwoOpenings() {
        for (int opening = 0; opening < 2; ++opening) {
            frmAbout about(nullptr, sys_->maker());
            QCOMPARE(about.windowTitle(), QStringLiteral("About Tavrin"));
            QCOMPARE(labelText(about, "lblTitle"), QStringLiteral("Tavrin"));
            QCOMPARE(labelText(about, "lblVersion"), QStringLiteral("Version 2.7.0"));
            QCOMPARE(
                labelText(about, "lblDescription"),
                QStringLiteral("Moves mouse. Has many random paremetres to simulate human user."));
            QCOMPARE(button(about, "cmdSysInfo")->text(), QStringLiteral("&System Info..."));
            auto* picture = about.findChild<QLabel*>("picAbout");
            QVERIFY(picture);
            QVERIFY(!picture->pixmap().isNull());
        }
    }

    void layout() {
        frmAbout about(nullptr, sys_->maker());
        QCOMPARE(about.size(), QSize(382, 179)); // 5730 x 2685 twips
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(button(about, "cmdOK")->geometry(), QRect(72, 151, 84, 23));
        // Wider than its 1245 twips, for its caption to clear the edges.
        QCOMPARE(button(about, "cmdSysInfo")->geometry(), QRect(224, 152, 97, 23));
        QVERIFY(button(about, "cmdOK")->isDefault());
    }

    // Each button is as wide as its caption with the style's margins on
    // both sides: no caption touches its button's edges.
    void captionsClearTheirButtonsEdges_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("OK") << "cmdOK";
        QTest::newRow("System Info...") << "cmdSysInfo";
    }
    void captionsClearTheirButtonsEdges() {
        QFETCH(QString, name);
        frmAbout about(nullptr, sys_->maker());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QPushButton* b = button(about, qPrintable(name));
        QVERIFY2(b->width() >= b->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 px wide, the caption needs %2")
                                .arg(b->width())
                                .arg(b->sizeHint().width())));
        QVERIFY(b->geometry().right() < about.width());
        about.close();
    }

    void focusStartsOnOk() {
        frmAbout about(nullptr, sys_->maker());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.focusWidget(), button(about, "cmdOK"));
        about.close();
    }

    void keysClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("Enter on OK") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("keypad Enter on OK") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    }
    void keysClose() {
        QFETCH(int, key);
        QFETCH(int, result);
        frmAbout about(nullptr, sys_->maker());
        bool pressed = false;
        QTimer::singleShot(0, &about, [&] {
            QWidget* focus = about.focusWidget();
            QCOMPARE(focus, button(about, "cmdOK"));
            pressed = true;
            QTest::keyClick(focus, Qt::Key(key));
        });
        QTimer::singleShot(5000, &about, [&] { about.done(-1); }); // never hang
        QCOMPARE(about.exec(), result);
        QVERIFY(pressed);
        QVERIFY(sys_->messages.isEmpty());
    }

    // With no tool, System Info... shows the message and the box stays open.
    void sysInfoWithoutTool() {
        frmAbout about(nullptr, sys_->maker());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(button(about, "cmdSysInfo"), Qt::LeftButton);
        QCOMPARE(sys_->messages, QStringList{"System Information Is Unavailable At This Time"});
        QCOMPARE(sys_->owners, QList<QWidget*>{&about}); // its message box belongs to the box
        QVERIFY(about.isVisible());
        QCOMPARE(about.result(), 0);
        about.close();
    }

    // Enter on System Info... presses that button, not OK.
    void enterOnSysInfo() {
        frmAbout about(nullptr, sys_->maker());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        button(about, "cmdSysInfo")->setFocus();
        QTest::keyClick(button(about, "cmdSysInfo"), Qt::Key_Return);
        QCOMPARE(sys_->messages.size(), 1);
        QVERIFY(about.isVisible());
        about.close();
    }
};

QTEST_MAIN(TestFrmAbout)
#include "test_frm_about.moc"
