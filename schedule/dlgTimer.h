#pragma once

#include "common/TimerDialogPort.h"

#include <QDialog>
#include <memory>

namespace Ui {
class dlgTimer;
}
class QLineEdit;

// The schedule's set-up dialog: work and pause time in minutes. One instance
// lives for the run (parent: the main window); its values outlive each showing
// and can be read after it has closed.
class dlgTimer : public QDialog, public TimerDialogPort {
    Q_OBJECT
    Q_PROPERTY(double Work READ Work WRITE setWork)
    Q_PROPERTY(double Period READ Period WRITE setPeriod)
    Q_PROPERTY(bool IsOk READ IsOk)
public:
    explicit dlgTimer(QWidget* parent = nullptr);
    ~dlgTimer() override;

    double Work() const override { return work_; }
    void setWork(double minutes) override;
    double Period() const override { return period_; }
    void setPeriod(double minutes) override;
    bool IsOk() const override { return ok_; }
    void showModal() override;

private slots:
    void OKButton_Click();
    void CancelButton_Click();
    void udWork_DownClick();
    void udWork_UpClick();
    void udPeriod_DownClick();
    void udPeriod_UpClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void fitLabels();
    void colourLines();

    std::unique_ptr<Ui::dlgTimer> ui_;
    double work_ = 0;
    double period_ = 0;
    bool ok_ = false;
};
