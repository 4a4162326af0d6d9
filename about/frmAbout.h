#pragma once

#include "common/SysInfoPorts.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class frmAbout;
}
struct SystemSysInfo;

// The About box: title, version, a one-line description and a button that
// starts the system information tool. Filled at creation (Form_Load); meant
// to be created for each opening and dropped when closed.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // System Info uses the real system.
    explicit frmAbout(QWidget* parent = nullptr);
    // System Info uses `ports` (which must outlive the dialog).
    frmAbout(QWidget* parent, SysInfoPorts ports);
    ~frmAbout() override;

    // Opens a new About box modally over `parent` and drops it once closed.
    static void showModal(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    frmAbout(QWidget* parent, std::optional<SysInfoPorts> ports);
    void Form_Load();

    std::unique_ptr<Ui::frmAbout> ui;
    std::unique_ptr<SystemSysInfo> system_; // the real ports, when none were handed in
    std::optional<SysInfoPorts> ports_;
};
