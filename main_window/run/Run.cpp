#include "main_window/run/Run.h"

#include "AppInfo.h"
#include "browsing/SiteRotation.h"
#include "common/Rounding.h"
#include "main_window/LocalPages.h"
#include "main_window/Settings.h"
#include "main_window/StartDefaults.h"
#include "motion/MouseMoveRestart.h"
#include "motion/MoverTick.h"
#include "motion/MoverTiming.h"
#include "schedule/ScheduleTick.h"
#include "schedule/SetUpTimer.h"

#include <QCoreApplication>

namespace {
using TickChange = CoalescingTickTimer::Change;
constexpr int kSecondMs = 1000;

// Watches the browser's creation for the rotation's tick: one that was found
// but could not be made is said on the hint line once per run, and on the
// run page.
class WatchedBrowsers final : public BrowserFactory {
public:
    explicit WatchedBrowsers(BrowserFactory& inner) : inner_(inner) {}
    std::unique_ptr<Browser> create() override {
        std::unique_ptr<Browser> browser = inner_.create();
        tried = true;
        failed = !browser;
        return browser;
    }
    bool tried = false;
    bool failed = false;

private:
    BrowserFactory& inner_;
};
} // namespace

Run::Run(Ports ports, RunView& view)
    : ports_(std::move(ports)), view_(view),
      tmMover_([this] { tmMover_Timer(); },
               [this](int limit) { return sleepableMoverTicks(s_, limit); }, ports_.tickClock),
      tmBrowse_([this] { tmBrowse_Timer(); },
                [this](int limit) { return quietBrowseTicks(s_, limit); }, ports_.tickClock),
      tmTimer_([this] { tmTimer_Timer(); },
               [this](int limit) { return quietScheduleTicks(s_, limit); }, ports_.tickClock) {
    // Where a mover tick and a second's tick fall together, the mover's runs
    // first.
    tmMover_.join(tmBrowse_);
    tmMover_.join(tmTimer_);
    if (ports_.pointerDevice) {
        // The desktop may answer long after Start (a consent question), or
        // end the pointer's control while we run.
        ports_.pointerDevice->watchChanges([this] {
            if (tmMover_.isActive())
                pointerHint();
        });
    }
}

void Run::showIn(WindowPort& window, CursorPort* trackedCursor) {
    window_ = &window;
    trackedCursor_ = trackedCursor;
}

Run::~Run() {
    if (ports_.pointerDevice)
        ports_.pointerDevice->watchChanges({});
}

// ---- Start-up and shut-down ----

// Start-up. Each step stands on its own: what cannot be read keeps its default.
void Run::Form_Load() {
    TickChange change(tmMover_);
    // 1. Defaults.
    SetStartDefaults(s_);
    // 2. Stored parameters. The store file is read once for every stored
    // value the start-up needs.
    const Settings stored = Settings::atStartUp();
    stored.LoadSettings(s_);
    // 3. Start page.
    ShowStartPage();
    // 4. Timer intervals.
    tmMover_.setInterval(kMoverIntervalMs);
    tmTimer_.setInterval(kSecondMs);
    tmBrowse_.setInterval(kSecondMs);
    // 5. The fields show the loaded values, within their limits.
    for (ParameterField field :
         {ParameterField::Delay, ParameterField::Speed, ParameterField::BrowseTime})
        applyField(field);
    // 6. Slider. A stored level outside 0..1000 ends at the slider's nearest
    // end, and the level follows it, so it never leaves the slider's range.
    s_.RandomizeLevel = view_.showRandomizeLevel(roundToInt32(s_.RandomizeLevel).value_or(0));
    // 7. Site list (the built-in one is stored at once on a first start).
    stored.LoadSiteList(s_.SiteList);
    // 8. Screen size.
    readScreenSize();
    // 9. Caption.
    view_.setCaption(QStringLiteral("%1 %2").arg(QString::fromUtf8(AppInfo::Title),
                                                 QString::fromUtf8(AppInfo::VersionText)));
}

// Shut-down: the four parameters, then the site list, saved together in one
// store cycle of bounded length.
void Run::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Settings::SaveSettings(s_);
}

void Run::commitData() {
    if (!unloaded_)
        Settings::SaveSettings(s_);
}

void Run::readScreenSize() {
    Settings::ReadScreenSize(s_, ports_.screenSize);
}

// ---- Local pages ----

void Run::showPage(Str::Id page, const QStringList& notes) {
    shownPage_ = localPageAddress(localPagesFolder(QCoreApplication::applicationDirPath()), page);
    view_.showPage(shownPage_, notes);
}

void Run::ShowStartPage() {
    runPageShown_ = false;
    showPage(Str::StartPage);
}

void Run::ShowRunPage() {
    runPageShown_ = true;
    showPage(Str::RunPage, browserNotes());
}

// The run page says which browser shows the sites, or that there is none and
// what to install, or that its window was closed for the rest of the run:
// words that stay while the hint line names what the pointer is over.
QStringList Run::browserNotes() {
    if (browserEnded_)
        return {loadString(Str::RunBrowserClosed)};
    if (!(s_.BrowseTime > 0))
        return {};
    if (!s_.BrowserApp && browserMissing_)
        return {loadString(Str::HintNoBrowser) + u' ' + loadString(Str::RunInstallBrowser)};
    const QString name = ports_.browsers->browserName();
    if (name.isEmpty())
        return {};
    return {loadString(Str::RunBrowserShows).arg(name)};
}

// ---- The three ticks ----

void Run::tmMover_Timer() {
    ::tmMover_Timer(s_, MoverPorts{cursor(), *window_, tmMover_, ports_.random,
                                   static_cast<BrowsePeriodPort&>(*this)});
}

void Run::restartPeriod() {
    TickChange change(tmMover_);
    restartBrowsePeriod(s_);
}

void Run::tmBrowse_Timer() {
    WatchedBrowsers watched(*ports_.browsers);
    ::tmBrowse_Timer(s_, ports_.random, watched);
    if (!watched.tried)
        return;
    if (!watched.failed)
        watchBrowserEnd();
    browserMissing_ = watched.failed;
    if (runPageShown_)
        ShowRunPage();
    if (watched.failed && !browserHintGiven_) {
        browserHintGiven_ = true;
        view_.setHint(loadString(Str::HintNoBrowser));
        pointerHint(); // the weightier word, when there is one
    }
}

void Run::tmTimer_Timer() {
    ::tmTimer_Timer(s_, static_cast<PagePort&>(*this));
}

void Run::watchBrowserEnd() {
    s_.BrowserApp->whenEnded([this] {
        browserEnded_ = true;
        if (runPageShown_)
            ShowRunPage();
    });
}

// ---- Start and stop ----

void Run::cbStart_Click() {
    TickChange change(tmMover_);
    if (tmMover_.isActive()) {
        applyField(ParameterField::Delay);
        applyField(ParameterField::Speed);
        view_.setTimerButtonEnabled(true);
        tmMover_.stop();
        tmTimer_.stop();
        tmBrowse_.stop();
        view_.showStartButton(loadString(Str::StartCaption), loadString(Str::StartTip));
        ShowStartPage();
        return;
    }
    readScreenSize();
    s_.ExtraDelay = 0;
    s_.BrowseTicks = 0;
    s_.WorkPhase = false;
    tmMover_.start();
    view_.setTimerButtonEnabled(false);
    tmBrowse_.start();
    view_.showStartButton(loadString(Str::StopCaption), loadString(Str::StopTip));
    if (ports_.pointerDevice)
        ports_.pointerDevice->askAgain(); // after a "no", the desktop asks once more
    browserHint();
    ShowRunPage();
    pointerHint(); // the weightier word, when there is one
}

void Run::Form_MouseMove() {
    TickChange change(tmMover_);
    ::Form_MouseMove(s_, tmMover_);
}

void Run::SetUpTimer() {
    TickChange change(tmMover_);
    ::SetUpTimer(s_, *this);
}

// ---- Hints ----

// Says on the hint line that no site will be shown, when browsing is on and
// no browser is there to show them; the next Start looks again.
void Run::browserHint() {
    browserHintGiven_ = false;
    browserMissing_ = false;
    if (s_.BrowserApp || !(s_.BrowseTime > 0) || ports_.browsers->canCreate()) {
        // A word of an earlier run no longer holds; the line then names the
        // button just pressed, as the pointer over it would.
        if (view_.hint() == loadString(Str::HintNoBrowser))
            view_.setHint(loadString(Str::HintStart));
        return;
    }
    browserHintGiven_ = true;
    browserMissing_ = true;
    view_.setHint(loadString(Str::HintNoBrowser));
}

// Says on the hint line why the pointer cannot be moved, if it cannot.
void Run::pointerHint() {
    PointerDevicePort* device = ports_.pointerDevice.get();
    if (!device) {
        if (!cursor().available())
            view_.setHint(loadString(Str::HintNoDisplay));
        return;
    }
    switch (device->refusal()) {
    case PointerDevicePort::Refusal::None:
        if (device->asking()) {
            const QString asking = loadString(Str::HintPointerAsking);
            if (view_.hint() != asking)
                hintBeforeQuestion_ = view_.hint();
            view_.setHint(asking);
        } else if (view_.hint() == loadString(Str::HintPointerAsking)) {
            view_.setHint(hintBeforeQuestion_); // answered: what the line said before
        }
        return;
    case PointerDevicePort::Refusal::Missing:
        view_.setHint(loadString(Str::HintNoPointer));
        return;
    case PointerDevicePort::Refusal::Declined:
        view_.setHint(loadString(Str::HintPointerDeclined));
        return;
    case PointerDevicePort::Refusal::Unasked:
        view_.setHint(loadString(Str::HintPointerUnasked));
        return;
    case PointerDevicePort::Refusal::Lost:
        view_.setHint(loadString(Str::HintPointerLost));
        return;
    case PointerDevicePort::Refusal::Silent:
        view_.setHint(loadString(Str::HintPointerSilent));
        return;
    }
}

// ---- Parameters ----

// The ticks already due count under the old values: each change settles
// them first.
FieldOutcome Run::setDelay(const QString& text) {
    TickChange change(tmMover_);
    return ParameterFields::edDelay_Change(text, s_, tmMover_);
}

FieldOutcome Run::setSpeed(const QString& text) {
    TickChange change(tmMover_);
    return ParameterFields::edSpeed_Change(text, s_);
}

FieldOutcome Run::setBrowseTime(const QString& text) {
    TickChange change(tmMover_);
    return ParameterFields::edBrowseTime_Change(text, s_);
}

void Run::applyField(ParameterField field) {
    TickChange change(tmMover_);
    const QString text = view_.fieldText(field);
    const FieldOutcome outcome = field == ParameterField::Delay   ? setDelay(text)
                                 : field == ParameterField::Speed ? setSpeed(text)
                                                                  : setBrowseTime(text);
    if (outcome.writeBack)
        view_.showFieldText(field, *outcome.writeBack);
}

void Run::showFieldStep(ParameterField field, const std::optional<QString>& text) {
    if (text)
        view_.showFieldText(field, *text);
}

void Run::stepDelay(bool up) {
    TickChange change(tmMover_);
    showFieldStep(ParameterField::Delay, ParameterFields::udDelay_Click(s_, up));
}

void Run::stepSpeed(bool up) {
    TickChange change(tmMover_);
    showFieldStep(ParameterField::Speed, ParameterFields::udSpeed_Click(s_, up));
    ParameterFields::speedArrowSetStep(s_);
}

void Run::stepBrowseTime(bool up) {
    TickChange change(tmMover_);
    showFieldStep(ParameterField::BrowseTime, browseArrows_.click(up));
}

void Run::setRandomize(int level) {
    TickChange change(tmMover_);
    s_.RandomizeLevel = level;
}

void Run::replaceSites(const QStringList& sites) {
    TickChange change(tmMover_); // the periods already over drew from the old list
    s_.SiteList = sites;
}
