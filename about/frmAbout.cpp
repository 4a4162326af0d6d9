#include "about/frmAbout.h"

#include "AppInfo.h"
#include "about/StartSysInfo.h"
#include "common/widgets/DialogPlacement.h"
#include "common/widgets/Pictures.h"
#include "ui_frmAbout.h"

#include <QIcon>
#include <QShowEvent>

frmAbout::frmAbout(QWidget* parent, const SysInfoMaker& makeSysInfo)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmAbout>()) {
    ui->setupUi(this);
    setFixedSize(size());
    if (makeSysInfo)
        system_ = makeSysInfo(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(ui->cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    // OK is the cancel button too: Esc closes the box through reject().
    ui->cmdOK->setFocus();
    Form_Load();
}

// Defined here, where both types held by unique_ptr are complete, as their deletion requires.
frmAbout::~frmAbout() = default;

void frmAbout::showModal(QWidget* parent, const SysInfoMaker& makeSysInfo) {
    frmAbout about(parent, makeSysInfo);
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
    if (system_)
        StartSysInfo(system_->ports());
}
