// The order in which a Wayland session's ways to the pointer are tried, for
// each desktop the session may name.
#include "platform/pointer/route/PointerRoute.h"

#include <QtTest>

using Kind = DesktopSession::Kind;
using Ways = std::vector<PointerWay>;
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Ways)

class TestPointerRoute : public QObject {
    Q_OBJECT
private slots:
    void waysInTheSessionsOrder_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Ways>("ways");
        using W = PointerWay;
        // mutter's session asks no one: the portal, which may put up GNOME's
        // consent dialog, comes only after it.
        QTest::newRow("GNOME") << Kind::Gnome
                               << Ways{W::RemoteDesktop, W::VirtualPointer, W::FakeInput,
                                       W::Portal};
        // Fake input for the installed program, else the portal straight away:
        // KWin has no mutter to ask first.
        QTest::newRow("KDE Plasma")
            << Kind::Kde << Ways{W::FakeInput, W::Portal, W::VirtualPointer, W::RemoteDesktop};
        QTest::newRow("wlroots") << Kind::Wlroots
                                 << Ways{W::VirtualPointer, W::FakeInput, W::RemoteDesktop,
                                         W::Portal};
        // A desktop that does not say which it is: the globals, which answer
        // at once, before the bus; GNOME's session before the portal.
        QTest::newRow("another desktop")
            << Kind::OtherWayland
            << Ways{W::VirtualPointer, W::FakeInput, W::RemoteDesktop, W::Portal};
    }
    // Every way comes once, so a session that names the wrong desktop still
    // finds its own further down.
    void waysInTheSessionsOrder() {
        QFETCH(Kind, kind);
        QFETCH(Ways, ways);
        QCOMPARE(pointerWays(kind), ways);
    }
};

QTEST_GUILESS_MAIN(TestPointerRoute)
#include "test_pointer_route.moc"
