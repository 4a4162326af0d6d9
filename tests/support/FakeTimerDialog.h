#pragma once

#include "common/NumberText.h"
#include "common/TimerDialogPort.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

// The schedule's set-up dialog: on show, the "user" optionally types new
// lengths (minutes) and presses Start, or not.
struct FakeTimerDialog final : TimerDialogPort {
    double work = 0, period = 0;
    bool ok = false;
    bool userPressesStart = true;
    std::optional<double> userWork, userPeriod;
    int shows = 0;
    // Hears each call by name ("setPeriod 1", "setWork 1", "show") as it
    // comes; it may throw to fail the call.
    std::function<void(const QString&)> step;

    double Period() const override { return period; }
    void setPeriod(double minutes) override {
        heard("setPeriod " + NumberText::format(minutes, QLocale::c()));
        period = minutes;
    }
    double Work() const override { return work; }
    void setWork(double minutes) override {
        heard("setWork " + NumberText::format(minutes, QLocale::c()));
        work = minutes;
    }
    void showModal() override {
        heard(QStringLiteral("show"));
        ++shows;
        ok = false;
        if (userWork)
            work = *userWork;
        if (userPeriod)
            period = *userPeriod;
        ok = userPressesStart;
    }
    bool IsOk() const override { return ok; }

private:
    void heard(const QString& name) {
        if (step)
            step(name);
    }
};
