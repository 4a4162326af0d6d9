// The arrow pair on the offscreen platform, with pointer moves that come in
// through the window system as a real pointer's do.
#include "common/widgets/UpDownArrows.h"

#include <QAccessible>
#include <QToolButton>
#include <QtTest>

namespace {

// Counts the pointer moves with no button held that reach a widget.
class MoveCounter : public QObject {
public:
    int moves = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove &&
            static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            ++moves;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestUpDownArrows : public QObject {
    Q_OBJECT
private slots:
    // A pointer merely passing over an arrow reaches the arrow and, through
    // it, the pair: the owner watches either to name the control under the
    // pointer.
    void pointerMovesReachTheArrowAndThePair_data() {
        QTest::addColumn<bool>("up");
        QTest::newRow("up arrow") << true;
        QTest::newRow("down arrow") << false;
    }
    void pointerMovesReachTheArrowAndThePair() {
        QFETCH(bool, up);
        QWidget window;
        window.resize(100, 100);
        auto* arrows = new UpDownArrows(&window);
        arrows->setGeometry(10, 10, 17, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolButton* button = up ? arrows->upButton() : arrows->downButton();
        MoveCounter onButton, onPair;
        button->installEventFilter(&onButton);
        arrows->installEventFilter(&onPair);

        QTest::mouseMove(&window, QPoint(90, 90)); // start away from the pair
        QTest::mouseMove(button, button->rect().center());
        QTRY_COMPARE(onButton.moves, 1);
        QCOMPARE(onPair.moves, 1);
    }

    // A screen reader names each arrow and describes it by the pair's tool
    // tip, whenever that is set.
    void accessibleTexts() {
        UpDownArrows arrows;
        arrows.setToolTip(QStringLiteral("Time delay (sec.)"));
        for (QToolButton* button : {arrows.upButton(), arrows.downButton()}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name),
                     button == arrows.upButton() ? QStringLiteral("Up") : QStringLiteral("Down"));
            QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Time delay (sec.)"));
        }
        arrows.setToolTip(QStringLiteral("Mouse speed(px)"));
        QCOMPARE(QAccessible::queryAccessibleInterface(arrows.downButton())
                     ->text(QAccessible::Description),
                 QStringLiteral("Mouse speed(px)"));
    }
};

QTEST_MAIN(TestUpDownArrows)
#include "test_up_down_arrows.moc"
