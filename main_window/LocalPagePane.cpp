#include "main_window/LocalPagePane.h"

#include <QFile>

namespace {
constexpr qint64 kMaxPageBytes = 64 * 1024; // the pages are a few hundred bytes
}

LocalPagePane::LocalPagePane(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    // An indent of our own: with the one a frame implies, a label measures
    // the height a page needs at a narrower width than it draws it at.
    setIndent(3);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void LocalPagePane::setSource(const QUrl& address, const QStringList& notes) {
    QString page;
    if (address.isLocalFile()) {
        QFile file(address.toLocalFile());
        if (file.open(QIODevice::ReadOnly))
            page = QString::fromUtf8(file.read(kMaxPageBytes));
    }
    if (!page.isEmpty() && !notes.isEmpty()) {
        QString paragraphs;
        for (const QString& note : notes)
            paragraphs += QStringLiteral("<p class=\"note\">") + note.toHtmlEscaped() +
                          QStringLiteral("</p>");
        // The notes take the place of what the page marks as theirs.
        const QString start = QStringLiteral("<!--notes-->");
        const QString end = QStringLiteral("<!--/notes-->");
        const qsizetype from = page.indexOf(start);
        const qsizetype to = from < 0 ? -1 : page.indexOf(end, from);
        if (from < 0)
            page += paragraphs;
        else
            page.replace(from, to < 0 ? start.size() : to + end.size() - from, paragraphs);
    }
    setText(page);
}
