#pragma once

#include <QInputDialog>

// The input box that asks for a new site's address: the standard one with an
// empty field, wide enough for the window manager to show its whole caption,
// and opened centred over its owner.
class NewSiteBox : public QInputDialog {
public:
    // `current`: the address the field starts with ("" for a new site).
    explicit NewSiteBox(QWidget* owner, const QString& current = QString());

    // Shows a box modally: the address typed, or "" on Cancel.
    static QString ask(QWidget* owner, const QString& current = QString());

protected:
    void showEvent(QShowEvent* event) override;
};
