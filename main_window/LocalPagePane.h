#pragma once

#include <QLabel>
#include <QStringList>
#include <QUrl>

// The pane that shows the program's local pages. A page is read from its
// file:// address and shown as rich text, wrapped to the pane; the pages are
// written to fit it. Nothing in it reacts to the mouse.
class LocalPagePane : public QLabel {
    Q_OBJECT
public:
    explicit LocalPagePane(QWidget* parent = nullptr);

    // Shows the page at a local file address, with `notes` (plain text, one
    // paragraph each) in place of what the page marks as theirs (from
    // <!--notes--> to <!--/notes-->), else at its end. Any other address, or
    // a file that cannot be read, leaves the pane empty.
    void setSource(const QUrl& address, const QStringList& notes = {});
};
