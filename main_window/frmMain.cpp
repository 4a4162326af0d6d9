#include "main_window/frmMain.h"

#include "about/frmAbout.h"
#include "browsing/DefaultSites.h"
#include "browsing/editor/dlgEditSites.h"
#include "common/RandomSource.h"
#include "common/StringTable.h"
#include "common/widgets/ButtonPaintMemo.h"
#include "common/widgets/CursorShapes.h"
#include "common/widgets/FieldBinding.h"
#include "common/widgets/LabelPaintCache.h"
#include "common/widgets/Pictures.h"
#include "common/widgets/UpDownArrows.h"
#include "main_window/HintLine.h"
#include "main_window/ToolButtonBar.h"
#include "main_window/WindowPointerTracking.h"
#include "schedule/dlgTimer.h"
#include "ui_frmMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {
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
    : QWidget(parent), ui_(std::make_unique<Ui::frmMain>()), platform_(std::move(platform)) {
    ui_->setupUi(this);
    // A small fixed window with a close box only; it keeps its task-bar entry
    // so it can be found again after its own minimize button was used.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setWindowIcon(programPicture(QStringLiteral("tavrin")));
    setMouseTracking(true);
    run_ = std::make_unique<Run>(Run::Ports{std::move(platform_.cursor),
                                            std::move(platform_.pointerDevice),
                                            std::move(platform_.browsers), programRandom(),
                                            primaryScreenSize, platform_.tickClock},
                                 static_cast<RunView&>(*this));
    // The mover sees the window's frame; in a Wayland session the window and
    // the pointer both through what the window sees of the pointer.
    windowPort_ = platform_.windowFrame(this);
    if (PointerDevicePort* device = run_->pointerDevice()) {
        pointerTracking_ =
            std::make_unique<WindowPointerTracking>(this, *windowPort_, *device, platform_.session);
        run_->showIn(pointerTracking_->window(), &pointerTracking_->cursor());
    } else {
        run_->showIn(*windowPort_);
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
    // The moving cursor crosses the buttons and arrows again and again, and
    // each crossing turns a hover highlight on and off.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        ButtonPaintMemo::attach(button);

    connect(ui_->cbStart, &QPushButton::clicked, this, [this] { run_->cbStart_Click(); });
    connect(ui_->cbMinimize, &QPushButton::clicked, this, [this] { showMinimized(); });

    run_->Form_Load();
    ui_->cbStart->setFocus();
    // Once the event loop is free, the window on the screen by then.
    QTimer::singleShot(0, this, [this] { loadCursorShapes(*this); });
}

frmMain::~frmMain() {
    // The tracking watches the run's pointer device: it goes before the run.
    pointerTracking_.reset();
    run_.reset();
}

void frmMain::commitData() {
    run_->commitData();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The window goes at once; a save that waits for a busy store does not
    // leave a frozen window on the screen meanwhile.
    hide();
    run_->Form_Unload();
    QWidget::closeEvent(event);
}

void frmMain::mouseMoveEvent(QMouseEvent* event) {
    // Only the window's own surface counts, not the controls on it.
    if (!childAt(event->position().toPoint()))
        run_->Form_MouseMove();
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
    frmAbout::showModal(this, platform_.sysInfo);
}

// ---- What the run shows ----

QString frmMain::fieldText(ParameterField field) const {
    return fields_[int(field)].edit->text();
}

void frmMain::showFieldText(ParameterField field, const QString& text) {
    applyFieldOutcome(fields_[int(field)].edit, {text});
}

int frmMain::showRandomizeLevel(int level) {
    ui_->slRandomize->setValue(level);
    return ui_->slRandomize->value();
}

void frmMain::showPage(const QString& address, const QStringList& notes) {
    ui_->wbMain->setSource(QUrl(address), notes);
}

void frmMain::showStartButton(const QString& caption, const QString& toolTip) {
    ui_->cbStart->setText(caption);
    ui_->cbStart->setToolTip(toolTip);
}

void frmMain::setStartToolTip(const QString& toolTip) {
    ui_->cbStart->setToolTip(toolTip);
}

void frmMain::setTimerButtonEnabled(bool enabled) {
    actTimer_->setEnabled(enabled);
}

QString frmMain::hint() const {
    return hints_->text();
}

void frmMain::setHint(const QString& text) {
    hints_->set(text);
}

void frmMain::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

TimerDialogPort& frmMain::timerDialog() {
    if (!timerDialog_)
        timerDialog_ = new dlgTimer(this);
    return *timerDialog_;
}

// ---- Parameter fields ----

void frmMain::connectFields() {
    fields_ = {
        {ui_->edDelay, ui_->udDelay, Str::HintDelay, &Run::setDelay, &Run::stepDelay},
        {ui_->edSpeed, ui_->udSpeed, Str::HintSpeed, &Run::setSpeed, &Run::stepSpeed},
        {ui_->edBrowseTime, ui_->udBrowseTime, Str::HintBrowse, &Run::setBrowseTime,
         &Run::stepBrowseTime},
    };
    for (const Field& field : fields_) {
        bindField(field.edit,
                  [this, rule = field.rule](const QString& text) { return (*run_.*rule)(text); });
        connect(field.arrows, &UpDownArrows::up, this,
                [this, step = field.step] { (*run_.*step)(true); });
        connect(field.arrows, &UpDownArrows::down, this,
                [this, step = field.step] { (*run_.*step)(false); });
    }
    connect(ui_->slRandomize, &QSlider::valueChanged, this,
            [this](int value) { run_->setRandomize(value); });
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
        run_->SetUpTimer();
    else if (key == QLatin1String("Sites"))
        EditSites();
}

void frmMain::EditSites() {
    if (!sitesEditor_) {
        sitesEditor_ = new dlgEditSites(this);
        connect(
            sitesEditor_, &dlgEditSites::ResetSites, this,
            [](QStringList& sites) { SetDefaultSites(sites); }, Qt::DirectConnection);
    }
    sitesEditor_->setSites(run_->state().SiteList);
    sitesEditor_->exec();
    if (sitesEditor_->IsOk())
        run_->replaceSites(sitesEditor_->Sites());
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
