#pragma once

#include "common/FieldOutcome.h"
#include "common/MainWindowState.h"

#include <QString>

class TimerPort;

// Validation of the main window's three parameter fields and the steps of
// their arrows. Each rule runs on every change of its field's text, takes
// what is typed and the state, corrects the state and says what to write
// back. Writing back changes the field again, which runs the rule again.
namespace ParameterFields {

// The time delay field (seconds; the state holds tenths). A delay that rounds
// to 0 tenths becomes 0.1 s and restarts a running mover timer.
FieldOutcome edDelay_Change(const QString& text, MainWindowState& s, TimerPort& tmMover);

// The mouse speed field: 0 and above, always shown in its normalised form.
FieldOutcome edSpeed_Change(const QString& text, MainWindowState& s);

// The browse time field: 1 second and above, or "Not use" (browsing off).
FieldOutcome edBrowseTime_Change(const QString& text, MainWindowState& s);

// One click of the delay arrows: the text to write into the delay field.
// The delay stays at 1 tenth or more; at the largest delay the up arrow
// leaves it unchanged.
QString udDelay_Click(MainWindowState& s, bool up);

// One click of the speed arrows (steps of 0.1): the text to write into the
// speed field. After writing it, the window calls speedArrowSetStep.
QString udSpeed_Click(MainWindowState& s, bool up);
void speedArrowSetStep(MainWindowState& s);

// The browse time arrows keep a whole value of their own, 0 to 1000.
struct BrowseArrows {
    static constexpr int Minimum = 0;
    static constexpr int Maximum = 1000;
    int value = 30;
    // Steps the value; the text to write into the field, or none at a limit.
    std::optional<QString> click(bool up);
};

} // namespace ParameterFields
