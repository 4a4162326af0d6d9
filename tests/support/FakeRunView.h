#pragma once

#include "FakeTimerDialog.h"
#include "main_window/run/Run.h"
#include "main_window/run/RunView.h"

#include <QStringList>
#include <algorithm>
#include <array>

// A window without widgets. Its fields behave as the real ones: a text other
// than the one shown runs the field's rule in the run, and what the rule
// writes back runs it again; the slider, within 0..1000, tells the run where
// it moved.
class FakeRunView final : public RunView {
public:
    Run* run = nullptr; // the run it is a view of; set before its Form_Load

    // The user types `text` into a field.
    void type(ParameterField field, const QString& text) { showFieldText(field, text); }
    // The user drags the slider to `level`.
    void slide(int level) { showRandomizeLevel(level); }

    QString fieldText(ParameterField field) const override { return fields[int(field)]; }
    void showFieldText(ParameterField field, const QString& text) override {
        if (text == fields[int(field)])
            return;
        fields[int(field)] = text;
        const FieldOutcome outcome = field == ParameterField::Delay   ? run->setDelay(text)
                                     : field == ParameterField::Speed ? run->setSpeed(text)
                                                                      : run->setBrowseTime(text);
        if (outcome.writeBack)
            showFieldText(field, *outcome.writeBack);
    }
    int showRandomizeLevel(int level) override {
        const int position = std::clamp(level, 0, 1000);
        if (position != slider) {
            slider = position;
            run->setRandomize(position);
        }
        return slider;
    }
    void showPage(const QString& address, const QStringList& pageNotes) override {
        pages << address;
        notes = pageNotes;
    }
    void showStartButton(const QString& text, const QString& tip) override {
        startCaption = text;
        startTip = tip;
    }
    void setStartToolTip(const QString& tip) override { startTip = tip; }
    void setTimerButtonEnabled(bool enabled) override { timerButtonEnabled = enabled; }
    QString hint() const override { return hintText; }
    void setHint(const QString& text) override {
        hintText = text;
        ++hintWrites;
    }
    void setCaption(const QString& text) override { caption = text; }
    TimerDialogPort& timerDialog() override { return dialog; }

    std::array<QString, 3> fields; // in ParameterField order
    int slider = 0;
    QStringList pages; // every address the pane was sent to
    QStringList notes; // the notes of the last page
    QString startCaption, startTip, caption;
    bool timerButtonEnabled = true;
    QString hintText;
    int hintWrites = 0;
    FakeTimerDialog dialog;
};
