#pragma once

#include "common/SysInfoPorts.h"

class QWidget;

// A modal message box with one OK button, owned by `parent`.
class QtMessageBox final : public MessagePort {
public:
    explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
    void show(const QString& title, const QString& text) override;

private:
    QWidget* parent_;
};
