#include "schedule/SetUpTimer.h"

#include "common/StringTable.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// Minutes from the dialog into seconds; a length too large for a double is a
// failed step, not an endless phase.
double toSeconds(double minutes) {
    const double seconds = minutes * 60;
    if (!std::isfinite(seconds))
        throw std::overflow_error("schedule length out of range");
    return seconds;
}

// Runs one step of the recovery path; a failure there is skipped quietly.
template <typename Step> void quietly(Step step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

void SetUpTimer(MainWindowState& s, ScheduleHost& host) {
    try {
        TimerDialogPort& dialog = host.timerDialog();
        dialog.setPeriod(s.PauseSeconds / 60);
        dialog.setWork(s.WorkSeconds / 60);
        dialog.showModal();
        if (!dialog.IsOk())
            return;

        s.PauseSeconds = toSeconds(dialog.Period());
        s.WorkSeconds = toSeconds(dialog.Work());
        host.cbStart_Click(); // starts the motion; leaves WorkPhase false
        s.WorkPhase = true;
        host.setStartToolTip(loadString(Str::StopTimerTip));
        host.showStartPage();
        host.tmTimer().start();
    } catch (const std::exception&) {
        quietly([&] { host.cbStart_Click(); });
        quietly([&] { host.setStartToolTip(loadString(Str::StopTimerTip)); });
    }
}
