#pragma once

#include "common/MainWindowState.h"
#include "common/ScheduleHost.h"

// The toolbar's Timer button: asks for the work and pause lengths in the
// set-up dialog and, when it is closed with Start, starts the motion and the
// schedule together, beginning with a work phase. Reached only while the motion
// is stopped. Cancel leaves everything as it was. PhaseSeconds is kept, so the
// first work phase counts on from where the last schedule stopped.
//
// When a step fails, the remaining steps are skipped and the Start/Stop toggle
// runs instead (a second time if it had already run), after which cbStart's
// tooltip reads "Stop TIMER". Nothing is shown to the user.
void SetUpTimer(MainWindowState& s, ScheduleHost& host);
