#pragma once

#include <QString>

// Where a pointer device keeps the desktop's token that lets a later run skip
// the consent question. Losing it only means one more question.
class RestoreTokenPort {
public:
    virtual ~RestoreTokenPort() = default;
    // The kept token; "" when none is kept.
    virtual QString load() = 0;
    // Keeps `token` in place of the earlier one; "" forgets it.
    virtual void save(const QString& token) = 0;
};
