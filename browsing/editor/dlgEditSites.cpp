#include "browsing/editor/dlgEditSites.h"

#include "browsing/editor/NewSiteBox.h"
#include "browsing/editor/SiteSelection.h"
#include "common/widgets/DialogPlacement.h"
#include "common/widgets/Pictures.h"
#include "ui_dlgEditSites.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QShowEvent>
#include <algorithm>

namespace {

const QString kNew = QStringLiteral("New");
const QString kDelete = QStringLiteral("Delete");
const QString kReset = QStringLiteral("Reset");

} // namespace

dlgEditSites::dlgEditSites(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::dlgEditSites>()), askSite_(NewSiteBox::ask) {
    ui->setupUi(this);
    setFixedSize(size());
    fitListToWholeRows();

    // The toolbar buttons are told apart by their keys.
    ui->actNew->setIcon(programPicture(QStringLiteral("new")));
    ui->actDelete->setIcon(programPicture(QStringLiteral("delete")));
    ui->actReset->setIcon(programPicture(QStringLiteral("reset")));
    ui->actNew->setData(kNew);
    ui->actDelete->setData(kDelete);
    ui->actReset->setData(kReset);
    ui->Line1->setBackgroundRole(QPalette::Midlight);
    ui->Line2->setBackgroundRole(QPalette::Dark);

    connect(ui->tbToolbar, &QToolBar::actionTriggered, this, &dlgEditSites::tbToolbar_ButtonClick);
    // By keyboard: Delete deletes the selected site (the toolbar's action
    // carries the key); F2 or a double-click edits a site.
    connect(ui->actEdit, &QAction::triggered, this, &dlgEditSites::editSelectedSite);
    connect(ui->lvSites, &QTreeWidget::itemDoubleClicked, this, &dlgEditSites::editSite);
    ui->lvSites->installEventFilter(this);
    connect(ui->btnOk, &QPushButton::clicked, this, &dlgEditSites::btnOk_Click);
    connect(ui->btnCancel, &QPushButton::clicked, this, &dlgEditSites::btnCancel_Click);
}

dlgEditSites::~dlgEditSites() = default;

void dlgEditSites::setSites(const QStringList& sites) {
    EditedSites = sites;
    loadIfUnloaded();
    FillSiteList();
}

QStringList dlgEditSites::Sites() const {
    return EditedSites;
}

bool dlgEditSites::IsOk() const {
    return OkFlag;
}

void dlgEditSites::FillSiteList() {
    ui->lvSites->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(EditedSites.size());
    for (const QString& site : EditedSites)
        rows.append(new QTreeWidgetItem(QStringList{site}));
    ui->lvSites->addTopLevelItems(rows);
}

void dlgEditSites::ReadSiteList() {
    QStringList sites;
    const int count = ui->lvSites->topLevelItemCount();
    sites.reserve(count);
    for (int row = 0; row < count; ++row)
        sites.append(ui->lvSites->topLevelItem(row)->text(0));
    EditedSites = sites;
}

void dlgEditSites::ResetToDefaults() {
    emit ResetSites(EditedSites);
    FillSiteList();
}

void dlgEditSites::setSiteAsker(SiteAsker asker) {
    askSite_ = std::move(asker);
}

void dlgEditSites::Form_Load() {
    OkFlag = false;
    // The one column spans the list; the header's stretch keeps it so when
    // a scroll bar comes or goes.
    QTreeWidget* list = ui->lvSites;
    list->header()->resizeSection(0, list->viewport()->width());
    FillSiteList();
    ui->btnOk->setFocus();
}

// The layout was drawn for one font. In the font in use the list shows whole
// rows only, as many as fit above the buttons; the rule stands right under
// it, and the buttons take the height left down to the window's margin.
void dlgEditSites::fitListToWholeRows() {
    constexpr int kGapAboveRule = 1;
    constexpr int kRuleHeight = 2;
    constexpr int kGapAboveButtons = 3;
    QTreeWidget* list = ui->lvSites;
    list->ensurePolished();
    const auto* probe = new QTreeWidgetItem(list, QStringList{list->headerItem()->text(0)});
    const int row = std::max(list->sizeHintForRow(0), 1);
    delete probe;

    const int buttonsBottom = ui->btnOk->geometry().bottom() + 1;
    const int room = buttonsBottom - ui->btnOk->height() - kGapAboveButtons - kRuleHeight -
                     kGapAboveRule - list->y();
    const int around = 2 * list->frameWidth() + list->header()->sizeHint().height();
    const int rows = std::max((room - around) / row, 1);
    list->resize(list->width(), around + rows * row);

    const int ruleTop = list->geometry().bottom() + 1 + kGapAboveRule;
    ui->Line1->move(ui->Line1->x(), ruleTop);
    ui->Line2->move(ui->Line2->x(), ruleTop + 1);
    const int buttonsTop = ruleTop + kRuleHeight + kGapAboveButtons;
    for (QPushButton* button : {ui->btnOk, ui->btnCancel})
        button->setGeometry(button->x(), buttonsTop, button->width(), buttonsBottom - buttonsTop);
}

void dlgEditSites::loadIfUnloaded() {
    if (loaded_)
        return;
    loaded_ = true;
    Form_Load();
}

void dlgEditSites::showEvent(QShowEvent* event) {
    // Showing without a new list first still loads the window afresh.
    loadIfUnloaded();
    QDialog::showEvent(event);
    if (!event->spontaneous())
        centreOverOwner(this);
}

bool dlgEditSites::eventFilter(QObject* watched, QEvent* event) {
    // A click selects the row it lands on; the keyboard has no such row.
    if (watched == ui->lvSites && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        selectRowOnEntry();
    return QDialog::eventFilter(watched, event);
}

// Focus coming into the list selects a row, the current one or else the
// first, so that Delete and F2 act at once.
void dlgEditSites::selectRowOnEntry() {
    QTreeWidget* list = ui->lvSites;
    if (!list->selectedItems().isEmpty() || list->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* row = list->currentItem() ? list->currentItem() : list->topLevelItem(0);
    selectRow(list->indexOfTopLevelItem(row) + 1);
}

void dlgEditSites::done(int result) {
    loaded_ = false;
    QDialog::done(result);
}

void dlgEditSites::tbToolbar_ButtonClick(QAction* button) {
    const QString key = button->data().toString();
    if (key == kNew)
        addNewSite();
    else if (key == kDelete)
        deleteSelectedSite();
    else if (key == kReset)
        ResetToDefaults();
}

void dlgEditSites::addNewSite() {
    const QString answer = askSite_ ? askSite_(this, QString()) : QString();
    if (answer.isEmpty())
        return;
    ui->lvSites->addTopLevelItem(new QTreeWidgetItem(QStringList{answer}));
    selectRow(ui->lvSites->topLevelItemCount());
}

void dlgEditSites::deleteSelectedSite() {
    const QList<QTreeWidgetItem*> selected = ui->lvSites->selectedItems();
    if (selected.isEmpty())
        return;
    const int position = ui->lvSites->indexOfTopLevelItem(selected.first()) + 1;
    delete ui->lvSites->takeTopLevelItem(position - 1);
    selectRow(selectionAfterDelete(position, ui->lvSites->topLevelItemCount()));
}

// The same box and the same rule as a new site: an empty answer changes nothing.
void dlgEditSites::editSite(QTreeWidgetItem* row) {
    if (!row)
        return;
    const QString answer = askSite_ ? askSite_(this, row->text(0)) : QString();
    if (answer.isEmpty())
        return;
    row->setText(0, answer);
}

void dlgEditSites::editSelectedSite() {
    const QList<QTreeWidgetItem*> selected = ui->lvSites->selectedItems();
    if (!selected.isEmpty())
        editSite(selected.first());
}

void dlgEditSites::selectRow(int position) {
    QTreeWidget* list = ui->lvSites;
    list->clearSelection();
    QTreeWidgetItem* row = position > 0 ? list->topLevelItem(position - 1) : nullptr;
    list->setCurrentItem(row);
    if (row) {
        row->setSelected(true);
        list->scrollToItem(row);
    }
}

void dlgEditSites::btnOk_Click() {
    OkFlag = true;
    ReadSiteList();
    accept();
}

void dlgEditSites::btnCancel_Click() {
    reject();
}

void dlgEditSites::reject() {
    OkFlag = false;
    QDialog::reject();
}
