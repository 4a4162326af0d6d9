#pragma once

#include <QStringList>

// The site list's stored form: one count-prefixed record per entry, in order
// ("3/abc4/de/f" holds abc and de/f); the empty list is the empty text.
QString StoredSitesText(const QStringList& sites);

// Reads entries from a stored text until it is used up. A malformed record
// (a count that is not a number, out of range, or longer than the text left)
// ends the reading: the entries before it are kept, the broken record and
// whatever follows it are dropped. Never throws.
QStringList ParseStoredSites(const QString& text);
