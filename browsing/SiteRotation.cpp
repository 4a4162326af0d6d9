#include "browsing/SiteRotation.h"

#include "common/Rounding.h"
#include "common/ticks/QuietTickCount.h"

#include <algorithm>
#include <exception>

namespace {

// The position drawn for a list of `count` entries: count × r rounded half
// to even, so position count comes up half as often as the others and 0
// (nothing opens) the other half of that.
qsizetype drawPosition(qsizetype count, float r) {
    return static_cast<qsizetype>(roundHalfEven(static_cast<double>(count) * r));
}

// Browsing is on: the periods end and sites open.
bool browsing(const MainWindowState& s) {
    return s.BrowseTime > 0;
}

} // namespace

BrowseTickDecision decideBrowseTick(const MainWindowState& s, std::int32_t browseTicks) {
    // The counter runs on while browsing is off; it stops at its top rather
    // than wrapping round to a negative count.
    const std::int32_t counted = countedTick(browseTicks);
    BrowseTickDecision d;
    d.endsPeriod = browsing(s) && reached(counted, s.PageSeconds);
    d.counterAfter = d.endsPeriod ? 0 : counted;
    return d;
}

int quietBrowseTicks(const MainWindowState& s, int limit) {
    // With browsing off every tick only counts.
    if (!browsing(s))
        return std::max(limit, 0);
    return ticksBelow(s.PageSeconds, countedTick(s.BrowseTicks), limit);
}

void tmBrowse_Timer(MainWindowState& s, RandomSource& random, BrowserFactory& factory) {
    const BrowseTickDecision d = decideBrowseTick(s, s.BrowseTicks);
    s.BrowseTicks = d.counterAfter;
    if (!d.endsPeriod)
        return;

    // Period length first, then the site: the order of the draws is fixed.
    const double k = static_cast<double>(random.next()) * s.RandomizeLevel / 1000.0;
    const double n = roundHalfEven(s.BrowseTime - k * s.BrowseTime);
    if (n > 0)
        s.PageSeconds = n;

    const QStringList sites = s.SiteList; // the list as it is at this moment
    const qsizetype position = drawPosition(sites.size(), random.next());
    if (position < 1 || position > sites.size())
        return;
    const QString address = sites.at(position - 1);
    if (!address.isEmpty())
        NavigateNext(s, factory, address);
}

void restartBrowsePeriod(MainWindowState& s) {
    s.PageSeconds = s.BrowseTime;
}

void NavigateNext(MainWindowState& s, BrowserFactory& factory, const QString& Address) {
    try {
        if (!s.BrowserApp) {
            s.BrowserApp = factory.create();
            if (!s.BrowserApp)
                return;
        }
        Browser& browser = *s.BrowserApp;
        const std::optional<bool> shown = browser.visible();
        if (!browser.canHide()) {
            // Hidden, it would be gone for good: it stays, with a new page.
            if (!shown.has_value())
                return;
            browser.navigate(Address);
            if (!*shown)
                browser.setVisible(true);
            return;
        }
        if (!shown.has_value() || *shown) {
            // Shown, or no longer answering: hide it and open nothing.
            browser.setVisible(false);
            return;
        }
        // A failing navigation is still followed by showing the window.
        browser.navigate(Address);
        browser.setVisible(true);
    } catch (const std::exception&) {
        // The rotation goes on with the next period.
    }
}
