#pragma once

#include "common/BrowserPort.h"
#include "common/MainWindowState.h"
#include "common/RandomSource.h"

#include <QString>

// One tick of tmBrowse (once a second while the program runs): counts the
// second and, when the current period is over, draws the next period's length
// and a site and hands the site to NavigateNext. Never fails towards its caller.
void tmBrowse_Timer(MainWindowState& s, RandomSource& random, BrowserFactory& factory);

// Shows `Address` in the external browser, or hides the browser when it is
// shown, so successive calls alternate. A browser that cannot hide its window
// and show it again keeps it shown, and each call opens the next address. Creates the browser on first use
// (a failed creation is retried on the next call). A browser that no longer
// answers is left alone and nothing more opens. Never fails towards its caller.
void NavigateNext(MainWindowState& s, BrowserFactory& factory, const QString& Address);
