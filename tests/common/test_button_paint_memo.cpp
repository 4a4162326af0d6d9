#include "common/widgets/ButtonPaintMemo.h"

#include <QCursor>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// A window of buttons as the main window has them: a picture button of a
// toolbar, an arrow beside a field it overlaps, a push button; and something
// beneath the picture button that changes on its own.
struct Buttons {
    QWidget window;
    QWidget* backdrop = new QWidget(&window); // beneath the picture button
    QToolButton* picture = new QToolButton(&window);
    QLineEdit* field = new QLineEdit(QStringLiteral("0.1"), &window);
    QToolButton* arrow = new QToolButton(&window);
    QPushButton* push = new QPushButton(QStringLiteral("Start"), &window);
    std::vector<ButtonPaintMemo*> memos;

    Buttons(QPoint at, bool memo) {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(QRect(at, QSize(120, 40)));
        QPixmap icon(16, 16);
        icon.fill(Qt::darkCyan);
        picture->setIcon(QIcon(icon));
        picture->setAutoRaise(true);
        picture->setGeometry(2, 2, 22, 22);
        backdrop->setGeometry(0, 0, 14, 14);
        backdrop->setAutoFillBackground(true);
        field->setGeometry(26, 2, 49, 19);
        arrow->setArrowType(Qt::UpArrow);
        arrow->setGeometry(74, 2, 16, 10);
        push->setGeometry(2, 25, 49, 14);
        if (memo)
            for (QAbstractButton* b : all())
                memos.push_back(ButtonPaintMemo::attach(b));
        window.show();
    }
    std::vector<QAbstractButton*> all() const { return {picture, arrow, push}; }
    QImage onScreen() const {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    int copies() const {
        int n = 0;
        for (const ButtonPaintMemo* m : memos)
            n += m->copies();
        return n;
    }
};

// Lets every window repaint and reach the screen.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

// A button that paints how often it painted: more than its look.
class CountingButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(paints * 40 % 256, 0, 0));
    }
};

} // namespace

class TestButtonPaintMemo : public QObject {
    Q_OBJECT
private slots:
    // Twin windows, one painting its buttons from memory: through hover,
    // press, focus, a new text and the disabled state, turned on and off
    // again and again, both show the same pixels, and the repeats are copies.
    void paintsWhatTheButtonsPaint() {
        Buttons memo(QPoint(10, 10), true);
        Buttons plain(QPoint(10, 80), false);
        QVERIFY(QTest::qWaitForWindowExposed(&memo.window));
        QVERIFY(QTest::qWaitForWindowExposed(&plain.window));
        settle();
        QCOMPARE(memo.onScreen(), plain.onScreen());
        const std::vector<std::function<void(QAbstractButton*, bool)>> changes = {
            [](QAbstractButton* b, bool on) { // the pointer itself crosses the button
                if (on)
                    QTest::mouseMove(b, b->rect().center());
                else
                    QCursor::setPos(b->screen()->geometry().bottomRight() - QPoint(5, 5));
            },
            [](QAbstractButton* b, bool on) { b->setDown(on); },
            [](QAbstractButton* b, bool on) {
                b->setFocusPolicy(Qt::StrongFocus);
                if (on)
                    b->setFocus(Qt::TabFocusReason);
                else
                    b->clearFocus();
            },
            [](QAbstractButton* b, bool on) {
                if (qobject_cast<QPushButton*>(b))
                    b->setText(on ? QStringLiteral("Stop") : QStringLiteral("Start"));
            },
            [](QAbstractButton* b, bool on) { b->setEnabled(!on); },
            [](QAbstractButton* b, bool on) {
                QWidget* backdrop = b->parentWidget()->findChildren<QWidget*>().front();
                QPalette colours = backdrop->palette();
                colours.setColor(QPalette::Window, on ? Qt::yellow : Qt::darkGreen);
                backdrop->setPalette(colours);
            },
        };
        for (int round = 0; round < 3; ++round) {
            for (std::size_t c = 0; c < changes.size(); ++c) {
                for (std::size_t i = 0; i < memo.all().size(); ++i) {
                    for (bool on : {true, false}) {
                        // One window at a time, as the pointer is in one place.
                        const int copies = memo.copies();
                        changes[c](memo.all()[i], on);
                        memo.all()[i]->update();
                        settle();
                        const QImage withMemo = memo.onScreen();
                        // The pointer's first crossing is painted beforehand.
                        if (c == 0)
                            QVERIFY(memo.copies() > copies);
                        changes[c](plain.all()[i], on);
                        plain.all()[i]->update();
                        settle();
                        QVERIFY2(withMemo == plain.onScreen(),
                                 qPrintable(QStringLiteral("round %1, change %2, button %3, %4")
                                                .arg(round)
                                                .arg(c)
                                                .arg(i)
                                                .arg(on ? "on" : "off")));
                    }
                }
            }
        }
        QVERIFY(memo.copies() > 0);
        for (const ButtonPaintMemo* m : memo.memos)
            QVERIFY(!m->givenUp());
    }

    // A button whose painting depends on more than its look is found out the
    // second time its look comes back, and paints itself from then on.
    void aButtonThatPaintsMoreIsLeftToItself() {
        QWidget window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(10, 150, 60, 40);
        auto* button = new CountingButton(&window);
        button->setGeometry(5, 5, 30, 20);
        ButtonPaintMemo* memo = ButtonPaintMemo::attach(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 6; ++i) {
            button->update();
            settle();
            const QImage seen = window.screen()
                                    ->grabWindow(window.winId())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            QCOMPARE(QColor(seen.pixel(button->geometry().center())),
                     QColor(button->paints * 40 % 256, 0, 0));
        }
        QVERIFY(memo->givenUp());
        QCOMPARE(memo->copies(), 0);
    }
};

QTEST_MAIN(TestButtonPaintMemo)
#include "test_button_paint_memo.moc"
