#pragma once

#include "common/BrowserPort.h"
#include "common/MainWindowState.h"
#include "common/RandomSource.h"

#include <QString>
#include <cstdint>

// One tick of tmBrowse (once a second while the program runs): counts the
// second and, when the current period is over, draws the next period's length
// and a site and hands the site to NavigateNext. Never fails towards its caller.
void tmBrowse_Timer(MainWindowState& s, RandomSource& random, BrowserFactory& factory);

// What one rotation tick does, decided from the state alone before it acts.
struct BrowseTickDecision {
    bool endsPeriod = false;       // draws the next period and a site
    std::int32_t counterAfter = 0; // BrowseTicks once the tick is over
};

// The decision of a tick on the state `s` with its second count at `browseTicks`.
BrowseTickDecision decideBrowseTick(const MainWindowState& s, std::int32_t browseTicks);

// How many of the coming rotation ticks are quiet (the period is not over, or
// browsing is off) if the state stayed as it is now; at most `limit`. Running
// such ticks late, one after the other, leaves the same state as running them
// on time: the rotation's timer need not wake the program for them.
int quietBrowseTicks(const MainWindowState& s, int limit);

// A bounce of the cursor: the current site gets its whole browse time, the
// period's length starting again at BrowseTime.
void restartBrowsePeriod(MainWindowState& s);

// Shows `Address` in the external browser, or hides the browser when it is
// shown, so successive calls alternate. A browser that cannot hide its window
// and show it again keeps it shown, and each call opens the next address. Creates the browser on
// first use (a failed creation is retried on the next call). A browser that no longer answers is
// left alone and nothing more opens. Never fails towards its caller.
void NavigateNext(MainWindowState& s, BrowserFactory& factory, const QString& Address);
