#include "schedule/ScheduleTick.h"

#include <limits>

void tmTimer_Timer(MainWindowState& s, PagePort& pages) {
    const double length = s.WorkPhase ? s.WorkSeconds : s.PauseSeconds;
    // A phase longer than the counter can hold (some 68 years) ends when the
    // counter is full instead of overflowing it.
    const bool counterFull = s.PhaseSeconds == std::numeric_limits<std::int32_t>::max();
    if (static_cast<double>(s.PhaseSeconds) < length && !counterFull) {
        ++s.PhaseSeconds;
        return;
    }
    s.PhaseSeconds = 1;
    s.WorkPhase = !s.WorkPhase;
    if (s.WorkPhase)
        pages.showStartPage();
    else
        pages.showRunPage();
}
