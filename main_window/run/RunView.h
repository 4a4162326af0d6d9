#pragma once

#include "common/TimerDialogPort.h"

#include <QString>
#include <QStringList>

// The main window's three parameter fields, in the order start-up fills them.
enum class ParameterField { Delay, Speed, BrowseTime };

// What the run shows the user, and the little it reads back: the window the
// run is a run of. The run calls it; it calls nothing back but the run's
// intents (a field's text written here runs that field's rule, nested).
class RunView {
public:
    virtual ~RunView() = default;
    // The text a parameter field shows.
    virtual QString fieldText(ParameterField field) const = 0;
    // Writes `text` into the field; a text other than the one shown runs the
    // field's rule again.
    virtual void showFieldText(ParameterField field, const QString& text) = 0;
    // Puts the RANDOMIZE slider at `level`; returns where it stands, within
    // its range.
    virtual int showRandomizeLevel(int level) = 0;
    // Sends the embedded pane to a local page's `address`, with `notes` on it.
    virtual void showPage(const QString& address, const QStringList& notes) = 0;
    // The Start/Stop button's caption and tool tip.
    virtual void showStartButton(const QString& caption, const QString& toolTip) = 0;
    virtual void setStartToolTip(const QString& toolTip) = 0;
    // The toolbar's Timer button.
    virtual void setTimerButtonEnabled(bool enabled) = 0;
    // The hint line.
    virtual QString hint() const = 0;
    virtual void setHint(const QString& text) = 0;
    // The window's caption.
    virtual void setCaption(const QString& caption) = 0;
    // The one set-up dialog of the schedule (made on first use, then kept).
    virtual TimerDialogPort& timerDialog() = 0;
};
