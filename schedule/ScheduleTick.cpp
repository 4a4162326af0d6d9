#include "schedule/ScheduleTick.h"

#include "common/ticks/QuietTickCount.h"

#include <limits>

ScheduleTickDecision decideScheduleTick(const MainWindowState& s, std::int32_t phaseSeconds) {
    const double length = s.WorkPhase ? s.WorkSeconds : s.PauseSeconds;
    // A phase longer than the counter can hold (some 68 years) ends when the
    // counter is full instead of overflowing it.
    const bool counterFull = phaseSeconds == std::numeric_limits<std::int32_t>::max();
    ScheduleTickDecision d;
    d.endsPhase = !(static_cast<double>(phaseSeconds) < length && !counterFull);
    d.counterAfter = d.endsPhase ? 1 : phaseSeconds + 1;
    return d;
}

int quietScheduleTicks(const MainWindowState& s, int limit) {
    return countQuietTicks(s.PhaseSeconds, limit,
                           [&s](std::int32_t ticks) { return decideScheduleTick(s, ticks); });
}

void tmTimer_Timer(MainWindowState& s, PagePort& pages) {
    const ScheduleTickDecision d = decideScheduleTick(s, s.PhaseSeconds);
    s.PhaseSeconds = d.counterAfter;
    if (!d.endsPhase)
        return;
    s.WorkPhase = !s.WorkPhase;
    if (s.WorkPhase)
        pages.showStartPage();
    else
        pages.showRunPage();
}
