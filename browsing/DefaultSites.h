#pragma once

#include <QStringList>

// Replaces `list` with a new list holding the 39 built-in sites, in order.
void SetDefaultSites(QStringList& list);
