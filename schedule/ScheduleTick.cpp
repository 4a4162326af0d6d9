#include "schedule/ScheduleTick.h"

#include "common/ticks/QuietTickCount.h"

#include <algorithm>
#include <limits>

namespace {

// The seconds the current phase runs. A phase longer than the counter can
// hold (some 68 years) ends when the counter is full instead of overflowing
// it; a length that is no number stays one, and the phase ends at once.
double phaseLength(const MainWindowState& s) {
    const double length = s.WorkPhase ? s.WorkSeconds : s.PauseSeconds;
    return std::min(length, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
}

} // namespace

ScheduleTickDecision decideScheduleTick(const MainWindowState& s, std::int32_t phaseSeconds) {
    ScheduleTickDecision d;
    d.endsPhase = reached(phaseSeconds, phaseLength(s));
    d.counterAfter = d.endsPhase ? 1 : phaseSeconds + 1;
    return d;
}

int quietScheduleTicks(const MainWindowState& s, int limit) {
    return ticksBelow(phaseLength(s), s.PhaseSeconds, limit);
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
