#include "main_window/ParameterFields.h"

#include "common/NumberText.h"
#include "common/Rounding.h"
#include "common/StringTable.h"
#include "common/TimerPort.h"
#include "main_window/SettingsTable.h"
#include "motion/MoverTiming.h"

namespace ParameterFields {

using SettingsTable::BrowseTime;
using SettingsTable::kBrowsingOff;
using SettingsTable::Speed;
using SettingsTable::TimeDelay;

namespace {
QString delayText(const MainWindowState& s) {
    return NumberText::format(s.DelayTicks * 0.1);
}
} // namespace

FieldOutcome edDelay_Change(const QString& text, MainWindowState& s, TimerPort& tmMover) {
    const auto value = NumberText::parse(text);
    const auto ticks = value ? roundToInt32(*value / 0.1) : std::nullopt;
    if (!ticks) // not a number, or too many tenths for 32 bits
        return {delayText(s)};
    s.DelayTicks = *ticks;
    if (s.DelayTicks >= TimeDelay.minimum)
        return {}; // the field keeps what was typed
    s.DelayTicks = TimeDelay.minimum;
    // The nested run that the write below causes reads back 1 tenth and stops;
    // restarting here lets the new, shorter period start now.
    if (tmMover.isActive())
        restartMoverTimer(tmMover);
    return {delayText(s)};
}

FieldOutcome edSpeed_Change(const QString& text, MainWindowState& s) {
    if (const auto value = NumberText::parse(text))
        s.MouseSpeed = *value < Speed.minimum ? Speed.minimum : *value;
    return {NumberText::format(s.MouseSpeed)};
}

FieldOutcome edBrowseTime_Change(const QString& text, MainWindowState& s) {
    const auto value = NumberText::parse(text);
    if (!value) {
        if (s.BrowseTime > 0)
            return {NumberText::format(s.BrowseTime)};
        // Browsing is off: keep a single stored form for it, whatever the
        // store held (0 or any negative number).
        s.BrowseTime = kBrowsingOff;
        return {loadString(Str::NotUse)};
    }
    if (*value >= BrowseTime.minimum) {
        s.BrowseTime = *value;
        s.PageSeconds = *value;
        return {};
    }
    s.BrowseTime = kBrowsingOff;
    return {loadString(Str::NotUse)};
}

QString udDelay_Click(MainWindowState& s, bool up) {
    if (up) {
        if (s.DelayTicks < TimeDelay.maximum)
            ++s.DelayTicks;
    } else {
        s.DelayTicks = s.DelayTicks - 1 < TimeDelay.minimum ? TimeDelay.minimum : s.DelayTicks - 1;
    }
    return delayText(s);
}

QString udSpeed_Click(MainWindowState& s, bool up) {
    s.MouseSpeed = up ? s.MouseSpeed + 0.1 : s.MouseSpeed - 0.1;
    if (s.MouseSpeed < Speed.minimum)
        s.MouseSpeed = Speed.minimum;
    // The speed becomes exactly the number shown, so repeated steps never
    // gather floating-point drift (the field's own rule reads the same back).
    const QString text = NumberText::format(s.MouseSpeed);
    s.MouseSpeed = NumberText::parse(text).value_or(s.MouseSpeed);
    return text;
}

void speedArrowSetStep(MainWindowState& s) {
    s.StepX = roundToInt16(s.MouseSpeed);
}

std::optional<QString> BrowseArrows::click(bool up) {
    const int next = qBound(Minimum, up ? value + 1 : value - 1, Maximum);
    if (next == value)
        return std::nullopt;
    value = next;
    return QString::number(value);
}

} // namespace ParameterFields
