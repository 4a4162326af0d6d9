#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QTreeWidgetItem;
namespace Ui {
class dlgEditSites;
}

// The site list editor. It works on its own copy of the list: the caller
// writes the list with setSites(), runs exec(), and reads Sites() back only
// when IsOk() is true. One object serves any number of openings; each
// opening loads the window afresh (Form_Load) and OK or Cancel unloads it.
class dlgEditSites : public QDialog {
    Q_OBJECT
public:
    // Asks the user for a site's address, starting from `current` ("" for a
    // new site); "" for none (Cancel or nothing typed).
    using SiteAsker = std::function<QString(QWidget* owner, const QString& current)>;

    explicit dlgEditSites(QWidget* parent = nullptr);
    ~dlgEditSites() override;

    // The list to edit (copied); loads the window if it is not loaded and
    // shows the list in the rows.
    void setSites(const QStringList& sites);
    // A copy of the edited list (what OK took from the rows).
    QStringList Sites() const;
    // True only when the last opening was closed with OK.
    bool IsOk() const;

    // Replaces the rows with the entries of the edited list.
    void FillSiteList();
    // Takes the edited list from the rows.
    void ReadSiteList();
    // Lets ResetSites' handler replace the edited list, then shows it.
    void ResetToDefaults();

    // Replaces the standard input box behind "New" and editing (for tests).
    void setSiteAsker(SiteAsker asker);

signals:
    // Raised by Reset: the handler makes `Sites` the built-in list. Connect it
    // with Qt::DirectConnection; the list is handed over by reference.
    void ResetSites(QStringList& Sites);

public slots:
    // Cancel, Esc and the close box.
    void reject() override;
    // Every way of closing ends here: the window is unloaded.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void tbToolbar_ButtonClick(QAction* button);
    void btnOk_Click();
    void btnCancel_Click();

private:
    void Form_Load();
    void fitListToWholeRows();
    void loadIfUnloaded();
    void addNewSite();
    void deleteSelectedSite();
    void editSite(QTreeWidgetItem* row);
    void editSelectedSite();
    void selectRow(int position);
    void selectRowOnEntry();

    std::unique_ptr<Ui::dlgEditSites> ui;
    QStringList EditedSites;
    bool OkFlag = false;
    bool loaded_ = false;
    SiteAsker askSite_;
};
