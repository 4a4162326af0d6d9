// Pointer devices tried in turn: a later one is made only once the one before
// turns out missing, and a refusal of any other kind keeps the device in use.
#include "platform/pointer/route/PointerDeviceChain.h"

#include <QtTest>

namespace {

using Refusal = PointerDevicePort::Refusal;

// A device whose answer the test gives when it likes, as the bus would.
class LateDevice final : public PointerDevicePort {
public:
    explicit LateDevice(QString name, QStringList& log) : name_(std::move(name)), log_(log) {
        log_ << name_ + QStringLiteral(" made");
    }
    bool moveBy(int dx, int dy) override {
        log_ << QStringLiteral("%1 by %2,%3").arg(name_).arg(dx).arg(dy);
        return why == Refusal::None;
    }
    bool moveTo(int, int, const ScreenRect&) override { return false; }
    bool hasAbsoluteMotion() const override { return false; }
    bool available() const override { return why == Refusal::None; }
    Refusal refusal() const override { return why; }
    void askAgain() override { log_ << name_ + QStringLiteral(" asked again"); }

    void answer(Refusal r) {
        why = r;
        changed();
    }
    Refusal why = Refusal::None;

private:
    QString name_;
    QStringList& log_;
};

struct Rig {
    explicit Rig(Refusal firstAtOnce = Refusal::None) {
        std::vector<PointerDeviceChain::Maker> makers;
        for (const char* name : {"first", "second"})
            makers.push_back([this, name, firstAtOnce] {
                auto d = std::make_unique<LateDevice>(QString::fromLatin1(name), log);
                if (devices.empty())
                    d->why = firstAtOnce; // known before the chain asks
                devices.push_back(d.get());
                return d;
            });
        chain = std::make_unique<PointerDeviceChain>(std::move(makers));
        chain->watchChanges([this] { ++changes; });
    }
    QStringList log;
    std::vector<LateDevice*> devices;
    std::unique_ptr<PointerDeviceChain> chain;
    int changes = 0;
};

} // namespace

Q_DECLARE_METATYPE(PointerDevicePort::Refusal)

class TestPointerDeviceChain : public QObject {
    Q_OBJECT
private slots:
    void firstStandsInUntilMissing() {
        Rig rig;
        QCOMPARE(rig.log, QStringList{"first made"}); // the second not yet
        QVERIFY(rig.chain->available());
        QVERIFY(rig.chain->moveBy(1, 2));
        rig.devices[0]->answer(Refusal::Missing);
        QCOMPARE(rig.changes, 1);
        QCOMPARE(&rig.chain->current(), rig.devices.at(1));
        QVERIFY(rig.chain->available());
        QVERIFY(rig.chain->moveBy(3, 4));
        rig.chain->askAgain();
        QCOMPARE(rig.log, QStringList({"first made", "first by 1,2", "second made", "second by 3,4",
                                       "second asked again"}));
    }

    // Only "missing" moves on; a user's no, or a lost session, is the
    // session's own way refusing, and it is asked again.
    void otherRefusalsStay_data() {
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("declined") << Refusal::Declined;
        QTest::newRow("lost") << Refusal::Lost;
    }
    void otherRefusalsStay() {
        QFETCH(Refusal, refusal);
        Rig rig;
        rig.devices[0]->answer(refusal);
        QCOMPARE(rig.devices.size(), 1u);
        QCOMPARE(rig.chain->refusal(), refusal);
        QVERIFY(!rig.chain->available());
        QVERIFY(!rig.chain->moveBy(1, 1));
        rig.chain->askAgain();
        QCOMPARE(rig.log.last(), QStringLiteral("first asked again"));
    }

    // Known missing from the start: the next one is made at once; the last
    // one stays in use even when it is missing too, and says so.
    void missingAtOnceAndLastOneMissing() {
        Rig rig(Refusal::Missing);
        QCOMPARE(rig.devices.size(), 2u);
        QCOMPARE(&rig.chain->current(), rig.devices.at(1));
        rig.devices[1]->answer(Refusal::Missing);
        QCOMPARE(rig.chain->refusal(), Refusal::Missing);
        QVERIFY(!rig.chain->available());
        QCOMPARE(rig.changes, 1);
        QCOMPARE(rig.devices.size(), 2u);
    }
};

QTEST_GUILESS_MAIN(TestPointerDeviceChain)
#include "test_pointer_device_chain.moc"
