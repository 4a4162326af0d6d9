#pragma once

#include "common/PagePort.h"

#include <QStringList>

// Records which local page was shown, in order: "start", "run".
struct FakePages : PagePort {
    QStringList shown;
    void showStartPage() override { shown << QStringLiteral("start"); }
    void showRunPage() override { shown << QStringLiteral("run"); }
};
