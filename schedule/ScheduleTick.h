#pragma once

#include "common/MainWindowState.h"
#include "common/PagePort.h"

// One tick of tmTimer (every second while the schedule runs): counts the
// current phase and, when it has run its length, switches between work (cursor
// at rest, start page) and pause (cursor moving, run page). It touches no
// timer: the motion engine reads WorkPhase on its own ticks.
void tmTimer_Timer(MainWindowState& s, PagePort& pages);
