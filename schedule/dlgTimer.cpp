#include "schedule/dlgTimer.h"

#include "common/NumberText.h"
#include "common/widgets/DialogPlacement.h"
#include "common/widgets/FieldBinding.h"
#include "schedule/TimerField.h"
#include "ui_dlgTimer.h"

#include <QLabel>
#include <QShowEvent>
#include <algorithm>

namespace {

const int gapBeforeField = 4; // pixels between a label and the field it names

// Binds a minute field to its value: every change of its text runs the field
// rule against the value the dialog holds.
void bindMinuteField(QLineEdit* edit, double& value) {
    bindField(edit, [&value](const QString& text) {
        const TimerField::Change c = TimerField::change(text, value);
        value = c.value;
        return c.outcome;
    });
}

// Stores `minutes` and shows its text form, which runs the field's rule.
void writeMinutes(QLineEdit* edit, double& value, double minutes) {
    value = minutes;
    applyFieldOutcome(edit, FieldOutcome{NumberText::format(minutes)});
}

} // namespace

dlgTimer::dlgTimer(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::dlgTimer>()) {
    ui_->setupUi(this);
    // A fixed dialog border with only the close box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    fitLabels();
    colourLines();

    bindMinuteField(ui_->edPeriod, period_);
    bindMinuteField(ui_->edWork, work_);
    connect(ui_->OKButton, &QPushButton::clicked, this, &dlgTimer::OKButton_Click);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &dlgTimer::CancelButton_Click);
    connect(ui_->udWork, &UpDownArrows::down, this, &dlgTimer::udWork_DownClick);
    connect(ui_->udWork, &UpDownArrows::up, this, &dlgTimer::udWork_UpClick);
    connect(ui_->udPeriod, &UpDownArrows::down, this, &dlgTimer::udPeriod_DownClick);
    connect(ui_->udPeriod, &UpDownArrows::up, this, &dlgTimer::udPeriod_UpClick);
}

dlgTimer::~dlgTimer() = default;

void dlgTimer::setWork(double minutes) {
    writeMinutes(ui_->edWork, work_, minutes);
}

void dlgTimer::setPeriod(double minutes) {
    writeMinutes(ui_->edPeriod, period_, minutes);
}

void dlgTimer::showModal() {
    exec();
}

// Each showing starts unconfirmed, with both fields showing the values held.
void dlgTimer::Form_Load() {
    ok_ = false;
    setPeriod(period_);
    setWork(work_);
}

void dlgTimer::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        Form_Load();
    QDialog::showEvent(event);
    if (!event->spontaneous())
        centreOverOwner(this);
}

void dlgTimer::OKButton_Click() {
    ok_ = true;
    accept();
}

void dlgTimer::CancelButton_Click() {
    ok_ = false;
    reject();
}

void dlgTimer::udWork_DownClick() {
    setWork(TimerField::arrowDown(work_));
}

void dlgTimer::udWork_UpClick() {
    setWork(TimerField::arrowUp(work_));
}

void dlgTimer::udPeriod_DownClick() {
    setPeriod(TimerField::arrowDown(period_));
}

void dlgTimer::udPeriod_UpClick() {
    setPeriod(TimerField::arrowUp(period_));
}

// The labels grow to show their whole text in the font in use, which may be
// wider than the one the layout was drawn for; a label before a field moves
// left rather than run under it.
void dlgTimer::fitLabels() {
    for (QLabel* label : findChildren<QLabel*>())
        label->resize(label->size().expandedTo(label->sizeHint()));
    for (auto [label, field] :
         {std::pair{ui_->lblPeriod, ui_->edPeriod}, std::pair{ui_->lblWork, ui_->edWork}}) {
        const int overlap = label->geometry().right() + gapBeforeField - field->x() + 1;
        if (overlap > 0)
            label->move(std::max(0, label->x() - overlap), label->y());
    }
}

// The two lines under the fields draw an engraved rule: a light one above a
// shadowed one, in the colours of the current palette.
void dlgTimer::colourLines() {
    const QPalette base = palette();
    for (auto [line, role] :
         {std::pair{ui_->lnLine1, QPalette::Light}, std::pair{ui_->lnLine2, QPalette::Dark}}) {
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, base.color(role));
        line->setPalette(p);
    }
}

void dlgTimer::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        colourLines();
    else if (event->type() == QEvent::FontChange)
        fitLabels();
    QDialog::changeEvent(event);
}
