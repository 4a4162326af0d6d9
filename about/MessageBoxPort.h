#pragma once

#include "about/SysInfoPorts.h"

class QWidget;

// A modal message box with one OK button, owned by `parent`.
class MessageBoxPort final : public MessagePort {
public:
    explicit MessageBoxPort(QWidget* parent) : parent_(parent) {}
    void show(const QString& title, const QString& text) override;

private:
    QWidget* parent_;
};
