#pragma once

#include "common/TimerPort.h"

#include <QStringList>
#include <vector>

// A timer that records what the logic does with it. Its storage is reserved
// up front so that a tick driven through it allocates nothing of its own.
class FakeTimer final : public TimerPort {
public:
    enum class Op { Start, Stop, Interval };
    struct Call {
        Op op;
        int ms;
        bool operator==(const Call&) const = default;
    };

    FakeTimer() { calls.reserve(100000); }

    bool isActive() const override { return active; }
    void start() override {
        active = true;
        calls.push_back({Op::Start, 0});
    }
    void stop() override {
        active = false;
        calls.push_back({Op::Stop, 0});
    }
    void setInterval(int ms) override {
        interval = ms;
        calls.push_back({Op::Interval, ms});
    }

    // The calls as text: "start", "stop", "interval 100".
    QStringList log() const {
        QStringList out;
        for (const Call& c : calls)
            out << (c.op == Op::Start  ? QStringLiteral("start")
                    : c.op == Op::Stop ? QStringLiteral("stop")
                                       : QStringLiteral("interval %1").arg(c.ms));
        return out;
    }

    bool active = false;
    int interval = 0;
    std::vector<Call> calls;
};
