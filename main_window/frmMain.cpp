#include "main_window/frmMain.h"

#include "AppInfo.h"
#include "about/frmAbout.h"
#include "browsing/DefaultSites.h"
#include "browsing/SiteListStore.h"
#include "browsing/SiteRotation.h"
#include "browsing/editor/dlgEditSites.h"
#include "common/RandomSource.h"
#include "common/Rounding.h"
#include "common/StringTable.h"
#include "common/widgets/FieldBinding.h"
#include "common/widgets/LabelPaintCache.h"
#include "common/widgets/Pictures.h"
#include "common/widgets/UpDownArrows.h"
#include "main_window/HintLine.h"
#include "main_window/LocalPages.h"
#include "main_window/Settings.h"
#include "main_window/StartDefaults.h"
#include "main_window/ToolButtonBar.h"
#include "main_window/WindowPointerTracking.h"
#include "motion/MouseMoveRestart.h"
#include "motion/MoverTick.h"
#include "motion/MoverTiming.h"
#include "schedule/ScheduleTick.h"
#include "schedule/SetUpTimer.h"
#include "schedule/dlgTimer.h"
#include "store/StoreStartUp.h"
#include "ui_frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

namespace {
using TickChange = CoalescingTickTimer::Change;
constexpr int kSecondMs = 1000;

// Lets a label run right up to `maxWidth` and, if its text (after the indent
// that keeps it off the window's edge) is wider still with the user's font,
// shrinks its face a little so nothing is cut off.
void fitLabelLeftOf(QLabel* label, int maxWidth) {
    QFont f = label->font();
    const int indent = std::max(label->indent(), 0);
    const auto textWidth = [&] {
        return indent + QFontMetrics(f).horizontalAdvance(label->text());
    };
    while (textWidth() > maxWidth && f.pointSizeF() > 6.5)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    label->setFont(f);
    label->resize(qBound(label->width(), textWidth() + 1, maxWidth), label->height());
}

// The primary screen's size in device pixels, when a screen is known.
std::optional<QSize> primaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->geometry().size() * screen->devicePixelRatio();
}
} // namespace

frmMain::frmMain(Platform platform, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::frmMain>()),
      tmMover_([this] { moverTick(); }, [this](int limit) { return quietMoverTicks(s_, limit); },
               platform.tickClock),
      tmBrowse_([this] { browseTick(); }, [this](int limit) { return quietBrowseTicks(s_, limit); },
                platform.tickClock),
      tmTimer_([this] { tmTimer_Timer(s_, static_cast<PagePort&>(*this)); },
               [this](int limit) { return quietScheduleTicks(s_, limit); }, platform.tickClock),
      windowPort_(platform.windowFrame(this)), platform_(std::move(platform)) {
    // Where a mover tick and a second's tick fall together, the mover's runs
    // first.
    tmMover_.join(tmBrowse_);
    tmMover_.join(tmTimer_);
    ui_->setupUi(this);
    // A small fixed window with a close box only; it keeps its task-bar entry
    // so it can be found again after its own minimize button was used.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setWindowIcon(programPicture(QStringLiteral("tavrin")));
    setMouseTracking(true);
    if (platform_.pointerDevice) {
        pointerTracking_ = std::make_unique<WindowPointerTracking>(
            this, *windowPort_, *platform_.pointerDevice, platform_.session);
        // The desktop may answer long after Start (a consent question), or
        // end the pointer's control while we run.
        platform_.pointerDevice->watchChanges([this] {
            if (tmMover_.isActive())
                pointerHint();
        });
    }

    // The controls are laid out for a small 8-point face; labels may run to
    // the right into free space rather than be cut off.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    for (QLabel* label : {ui_->lblDelayTime, ui_->lblSpeed, ui_->lblPageTime}) {
        fitLabelLeftOf(label, ui_->wbMain->x() - 1);
        // The arrows below a label overlap its last row, and repaint it each
        // time the pointer crosses them.
        new LabelPaintCache(label, 1);
    }

    hints_ = std::make_unique<HintLine>(ui_->lblTop, this);

    // While the motion runs, the program's own pointer crosses the slider
    // again and again; the style's hover highlight of its handle would
    // repaint it at every crossing, at more cost than all the moves between.
    // The handle still shows focus and dragging.
    ui_->slRandomize->ensurePolished();
    ui_->slRandomize->setAttribute(Qt::WA_Hover, false);

    buildToolbar();
    connectFields();
    watchForHints();

    connect(ui_->cbStart, &QPushButton::clicked, this, &frmMain::cbStart_Click);
    connect(ui_->cbMinimize, &QPushButton::clicked, this, [this] { showMinimized(); });

    Form_Load();
    ui_->cbStart->setFocus();
}

frmMain::~frmMain() = default;

// Start-up. Each step stands on its own: what cannot be read keeps its default.
void frmMain::Form_Load() {
    // 1. Defaults.
    SetStartDefaults(s_);
    // 2. Stored parameters. The store file is read once for every stored
    // value the start-up needs.
    const StoreSnapshot stored = openUserStore(loadString(Str::SettingsKey));
    Settings::LoadSettings(s_, stored);
    // 3. Start page.
    ShowStartPage();
    // 4. Timer intervals.
    tmMover_.setInterval(kMoverIntervalMs);
    tmTimer_.setInterval(kSecondMs);
    tmBrowse_.setInterval(kSecondMs);
    // 5. The fields show the loaded values, within their limits.
    for (const Field& field : fields_)
        applyField(field);
    // 6. Slider. A stored level outside 0..1000 ends at the slider's nearest
    // end, and the level follows it, so it never leaves the slider's range.
    ui_->slRandomize->setValue(roundToInt32(s_.RandomizeLevel).value_or(0));
    s_.RandomizeLevel = ui_->slRandomize->value();
    // 7. Site list (the built-in one is stored at once on a first start).
    LoadSiteList(s_.SiteList, stored);
    // 8. Screen size.
    readScreenSize();
    // 9. Caption.
    setWindowTitle(QStringLiteral("%1 %2").arg(QString::fromUtf8(AppInfo::Title),
                                               QString::fromUtf8(AppInfo::VersionText)));
}

// Shut-down: the four parameters, then the site list, saved together in one
// store cycle of bounded length. Runs once, also while the cursor moves.
void frmMain::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Settings::SaveSettings(s_);
}

void frmMain::commitData() {
    if (!unloaded_)
        Settings::SaveSettings(s_);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The window goes at once; a save that waits for a busy store does not
    // leave a frozen window on the screen meanwhile.
    hide();
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmMain::readScreenSize() {
    Settings::ReadScreenSize(s_, primaryScreenSize);
}

void frmMain::showPage(int pageId, const QStringList& notes) {
    shownPage_ =
        localPageAddress(localPagesFolder(QCoreApplication::applicationDirPath()), Str::Id(pageId));
    ui_->wbMain->setSource(QUrl(shownPage_), notes);
}

void frmMain::ShowStartPage() {
    runPageShown_ = false;
    showPage(Str::StartPage);
}
void frmMain::ShowRunPage() {
    runPageShown_ = true;
    showPage(Str::RunPage, browserNotes());
}

// The run page says which browser shows the sites, or that there is none and
// what to install, or that its window was closed for the rest of the run:
// words that stay while the hint line names what the pointer is over.
QStringList frmMain::browserNotes() {
    if (browserEnded_)
        return {loadString(Str::RunBrowserClosed)};
    if (!(s_.BrowseTime > 0))
        return {};
    if (!s_.BrowserApp && browserMissing_)
        return {loadString(Str::HintNoBrowser) + u' ' + loadString(Str::RunInstallBrowser)};
    const QString name = platform_.browsers->browserName();
    if (name.isEmpty())
        return {};
    return {loadString(Str::RunBrowserShows).arg(name)};
}

void frmMain::watchBrowserEnd() {
    s_.BrowserApp->whenEnded([this] {
        browserEnded_ = true;
        if (runPageShown_)
            ShowRunPage();
    });
}

CursorPort& frmMain::cursor() {
    return pointerTracking_ ? pointerTracking_->cursor() : *platform_.cursor;
}

WindowPort& frmMain::moverWindow() {
    return pointerTracking_ ? pointerTracking_->window() : *windowPort_;
}

void frmMain::moverTick() {
    tmMover_Timer(s_, MoverPorts{cursor(), moverWindow(), tmMover_, programRandom()});
}

void frmMain::browseTick() {
    // Watches the browser's creation: one that was found but could not be
    // made is said on the hint line once per run, and on the run page.
    class Watched final : public BrowserFactory {
    public:
        explicit Watched(BrowserFactory& inner) : inner_(inner) {}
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
    Watched watched(*platform_.browsers);
    tmBrowse_Timer(s_, programRandom(), watched);
    if (!watched.tried)
        return;
    if (!watched.failed)
        watchBrowserEnd();
    browserMissing_ = watched.failed;
    if (runPageShown_)
        ShowRunPage();
    if (watched.failed && !browserHintGiven_) {
        browserHintGiven_ = true;
        hints_->set(Str::HintNoBrowser);
        pointerHint(); // the weightier word, when there is one
    }
}

// Says on the hint line that no site will be shown, when browsing is on and
// no browser is there to show them; the next Start looks again.
void frmMain::browserHint() {
    browserHintGiven_ = false;
    browserMissing_ = false;
    if (s_.BrowserApp || !(s_.BrowseTime > 0) || platform_.browsers->canCreate()) {
        // A word of an earlier run no longer holds; the line then names the
        // button just pressed, as the pointer over it would.
        if (hints_->text() == loadString(Str::HintNoBrowser))
            hints_->set(Str::HintStart);
        return;
    }
    browserHintGiven_ = true;
    browserMissing_ = true;
    hints_->set(Str::HintNoBrowser);
}

// The Start/Stop toggle: the mover timer itself says whether we run.
void frmMain::cbStart_Click() {
    TickChange change(tmMover_);
    if (tmMover_.isActive()) {
        applyField(fields_[Delay]);
        applyField(fields_[Speed]);
        actTimer_->setEnabled(true);
        tmMover_.stop();
        tmTimer_.stop();
        tmBrowse_.stop();
        ui_->cbStart->setText(loadString(Str::StartCaption));
        ui_->cbStart->setToolTip(loadString(Str::StartTip));
        ShowStartPage();
        return;
    }
    readScreenSize();
    s_.ExtraDelay = 0;
    s_.BrowseTicks = 0;
    s_.WorkPhase = false;
    tmMover_.start();
    actTimer_->setEnabled(false);
    tmBrowse_.start();
    ui_->cbStart->setText(loadString(Str::StopCaption));
    ui_->cbStart->setToolTip(loadString(Str::StopTip));
    if (platform_.pointerDevice)
        platform_.pointerDevice->askAgain(); // after a "no", the desktop asks once more
    browserHint();
    ShowRunPage();
    pointerHint(); // the weightier word, when there is one
}

// Says on the hint line why the pointer cannot be moved, if it cannot.
void frmMain::pointerHint() {
    if (!platform_.pointerDevice) {
        if (!cursor().available())
            hints_->set(Str::HintNoDisplay);
        return;
    }
    switch (platform_.pointerDevice->refusal()) {
    case PointerDevicePort::Refusal::None:
        if (platform_.pointerDevice->asking()) {
            if (hints_->text() != loadString(Str::HintPointerAsking))
                hintBeforeQuestion_ = hints_->text();
            hints_->set(Str::HintPointerAsking);
        } else if (hints_->text() == loadString(Str::HintPointerAsking)) {
            hints_->set(hintBeforeQuestion_); // answered: what the line said before
        }
        return;
    case PointerDevicePort::Refusal::Missing:
        hints_->set(Str::HintNoPointer);
        return;
    case PointerDevicePort::Refusal::Declined:
        hints_->set(Str::HintPointerDeclined);
        return;
    case PointerDevicePort::Refusal::Unasked:
        hints_->set(Str::HintPointerUnasked);
        return;
    case PointerDevicePort::Refusal::Lost:
        hints_->set(Str::HintPointerLost);
        return;
    case PointerDevicePort::Refusal::Silent:
        hints_->set(Str::HintPointerSilent);
        return;
    }
}

void frmMain::mouseMoveEvent(QMouseEvent* event) {
    // Only the window's own surface counts, not the controls on it.
    if (!childAt(event->position().toPoint())) {
        TickChange change(tmMover_);
        Form_MouseMove(s_, tmMover_);
    }
    QWidget::mouseMoveEvent(event);
}

void frmMain::keyPressEvent(QKeyEvent* event) {
    // Enter presses the default button wherever it arrives unused.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui_->cbStart->click(); // each Enter is one press, however quick
        return;
    }
    if (event->text() == QLatin1String("a")) { // lower case only
        openAboutBox();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMain::openAboutBox() {
    if (aboutBoxOverride)
        aboutBoxOverride();
    else
        frmAbout::showModal(this);
}

// ---- Parameter fields ----

void frmMain::connectFields() {
    using namespace ParameterFields;
    fields_ = {
        {ui_->edDelay,
         ui_->udDelay,
         Str::HintDelay,
         [this](const QString& text) { return edDelay_Change(text, s_, tmMover_); },
         [this](bool up) -> std::optional<QString> { return udDelay_Click(s_, up); },
         {}},
        {ui_->edSpeed, ui_->udSpeed, Str::HintSpeed,
         [this](const QString& text) { return edSpeed_Change(text, s_); },
         [this](bool up) -> std::optional<QString> { return udSpeed_Click(s_, up); },
         [this] { speedArrowSetStep(s_); }},
        {ui_->edBrowseTime,
         ui_->udBrowseTime,
         Str::HintBrowse,
         [this](const QString& text) { return edBrowseTime_Change(text, s_); },
         [this](bool up) { return browseArrows_.click(up); },
         {}},
    };
    for (const Field& field : fields_) {
        // The ticks already due count under the old values.
        bindField(field.edit, [this, rule = field.rule](const QString& text) {
            TickChange change(tmMover_);
            return rule(text);
        });
        const Field* f = &field;
        connect(field.arrows, &UpDownArrows::up, this, [this, f] { stepField(*f, true); });
        connect(field.arrows, &UpDownArrows::down, this, [this, f] { stepField(*f, false); });
    }
    connect(ui_->slRandomize, &QSlider::valueChanged, this, [this](int value) {
        TickChange change(tmMover_);
        s_.RandomizeLevel = value;
    });
}

void frmMain::applyField(const Field& field) {
    TickChange change(tmMover_);
    applyFieldOutcome(field.edit, field.rule(field.edit->text()));
}

void frmMain::stepField(const Field& field, bool up) {
    TickChange change(tmMover_); // the ticks already due count under the old value
    if (const std::optional<QString> text = field.step(up))
        field.edit->setText(*text);
    if (field.afterStep)
        field.afterStep();
}

// ---- Toolbar ----

void frmMain::buildToolbar() {
    ToolButtonBar* bar = ui_->tbToolbar;
    bar->setIconSize(QSize(16, 16));
    // The buttons keep out of the tab order; Alt and the first letter of
    // their keys reach them from anywhere in the window.
    actTimer_ = bar->addAction(programPicture(QStringLiteral("timer")), tr("Start timer"),
                               QKeySequence(Qt::ALT | Qt::Key_T));
    actTimer_->setObjectName(QStringLiteral("Timer"));
    actSites_ = bar->addAction(programPicture(QStringLiteral("sites")), tr("Edit sites"),
                               QKeySequence(Qt::ALT | Qt::Key_S));
    actSites_->setObjectName(QStringLiteral("Sites"));
    // A screen reader describes each button as the hint line does.
    bar->widgetForAction(actTimer_)->setAccessibleDescription(loadString(Str::HintTimer));
    bar->widgetForAction(actSites_)->setAccessibleDescription(loadString(Str::HintSites));
    connect(bar, &ToolButtonBar::actionTriggered, this,
            [this](QAction* action) { tbToolbar_ButtonClick(action->objectName()); });
}

void frmMain::tbToolbar_ButtonClick(const QString& key) {
    if (key == QLatin1String("Timer"))
        SetUpTimer();
    else if (key == QLatin1String("Sites"))
        EditSites();
}

void frmMain::SetUpTimer() {
    TickChange change(tmMover_);
    ::SetUpTimer(s_, *this);
}

TimerDialogPort& frmMain::timerDialog() {
    if (!timerDialog_)
        timerDialog_ = new dlgTimer(this);
    return *timerDialog_;
}

void frmMain::setStartToolTip(const QString& tip) {
    ui_->cbStart->setToolTip(tip);
}

void frmMain::EditSites() {
    if (!s_.SitesEditor) {
        s_.SitesEditor = new dlgEditSites(this);
        connect(
            s_.SitesEditor, &dlgEditSites::ResetSites, this,
            [](QStringList& sites) { SetDefaultSites(sites); }, Qt::DirectConnection);
    }
    s_.SitesEditor->setSites(s_.SiteList);
    s_.SitesEditor->exec();
    if (s_.SitesEditor->IsOk()) {
        TickChange change(tmMover_); // the periods already over drew from the old list
        s_.SiteList = s_.SitesEditor->Sites();
    }
}

// ---- Hint line ----

int frmMain::hintWrites() const {
    return hints_->writes();
}

void frmMain::watchForHints() {
    hints_->hintOver(ui_->cbStart, Str::HintStart);
    hints_->hintOver(ui_->cbMinimize, Str::HintMinimize);
    for (const Field& field : fields_) {
        hints_->hintOver(field.edit, field.hint);
        hints_->hintOver(field.arrows, field.hint);
    }
    hints_->hintOver(ui_->slRandomize, Str::HintRandomize, HintLine::Write::WhenChanged);
    hints_->hintOnClick(ui_->lblPageTime, Str::HintBrowse);
    hints_->hintOverToolbar(ui_->tbToolbar,
                            {{actTimer_, Str::HintTimer}, {actSites_, Str::HintSites}});
    // "i" on the Start button opens the About box.
    ui_->cbStart->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == ui_->cbStart &&
        static_cast<QKeyEvent*>(event)->text() == QLatin1String("i")) // lower case only
        openAboutBox();
    return QWidget::eventFilter(watched, event);
}
