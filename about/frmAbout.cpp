/*
 * Builds the About dialog, fills in its texts and picture, and passes the System Info button on to
 * StartSysInfo. Both public constructors delegate to the private one, which either keeps the ports
 * it was given or creates the real ones. Form_Load runs last in construction, since it writes to
 * widgets that setupUi must have made.
 */
#include "about/frmAbout.h"

#include "AppInfo.h"
#include "about/StartSysInfo.h"
#include "common/widgets/DialogPlacement.h"
#include "common/widgets/Pictures.h"
#include "platform/sysinfo/QtMessageBox.h"
#include "platform/sysinfo/SystemSysInfo.h"
#include "ui_frmAbout.h"

#include <QIcon>
#include <QShowEvent>

// The real system information ports, with a message box owned by the dialog.
struct SystemSysInfo {
    explicit SystemSysInfo(QWidget* owner) : messages(owner) {}
    StoreMachineReader store;
    DiskFileProbe files;
    DetachedProgramStarter starter;
    PathToolFinder tools;
    QtMessageBox messages;
    SysInfoPorts ports() { return {store, files, starter, tools, messages}; }
};

frmAbout::frmAbout(QWidget* parent) : frmAbout(parent, std::nullopt) {}

// The explicit optional selects the private constructor; passing ports bare would pick this same
// overload again.
frmAbout::frmAbout(QWidget* parent, SysInfoPorts ports)
    : frmAbout(parent, std::optional<SysInfoPorts>(ports)) {}

frmAbout::frmAbout(QWidget* parent, std::optional<SysInfoPorts> ports)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmAbout>()) {
    ui->setupUi(this);
    setFixedSize(size());
    if (ports) {
        ports_.emplace(*ports);
    } else {
        // Kept as a member so that the port objects last as long as the dialog that uses them.
        system_ = std::make_unique<SystemSysInfo>(this);
        ports_.emplace(system_->ports());
    }
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(ui->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    // OK is the cancel button too: Esc closes the box through reject().
    ui->cmdOK->setFocus();
    Form_Load();
}

// Defined here, where both types held by unique_ptr are complete, as their deletion requires.
frmAbout::~frmAbout() = default;

void frmAbout::showModal(QWidget* parent) {
    frmAbout about(parent);
    about.exec();
}

void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; skipping them leaves the dialog where the user moved it.
    if (!event->spontaneous())
        centreOverOwner(this);
}

void frmAbout::Form_Load() {
    const QString title = QString::fromUtf8(AppInfo::Title);
    setWindowTitle(QStringLiteral("About ") + title);
    ui->lblVersion->setText(QStringLiteral("Version ") + QString::fromUtf8(AppInfo::VersionText));
    ui->lblTitle->setText(title);
    const QSize pictureSize = ui->picAbout->size();
    ui->picAbout->setPixmap(
        programPicture(QStringLiteral("about")).pixmap(pictureSize, devicePixelRatioF()));
}

void frmAbout::cmdOK_Click() {
    accept();
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo(*ports_);
}
