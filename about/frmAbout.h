#pragma once

#include "common/SysInfoPorts.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class frmAbout;
}

// The About box: title, version, a one-line description and a button that
// starts the system information tool. Filled at creation (Form_Load); meant
// to be created for each opening and dropped when closed.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Makes the system behind System Info for one box (`dialog`, which owns
    // its message box); the program's assembly hands in the real one.
    using SysInfoMaker = std::function<std::unique_ptr<SysInfoSystem>(QWidget* dialog)>;

    // System Info uses what `makeSysInfo` makes for this box; without a
    // maker it has nothing to start.
    frmAbout(QWidget* parent, const SysInfoMaker& makeSysInfo);
    ~frmAbout() override;

    // Opens a new About box modally over `parent` and drops it once closed.
    static void showModal(QWidget* parent, const SysInfoMaker& makeSysInfo);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    void Form_Load();

    std::unique_ptr<Ui::frmAbout> ui;
    std::unique_ptr<SysInfoSystem> system_;
};
