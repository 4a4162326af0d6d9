#pragma once

#include "common/MainWindowState.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// The four parameters kept between runs, and the screen size.
namespace Settings {

// A stored number: a decimal in the C locale's form, or else in the user's
// locale (as earlier versions wrote it), rounded half to even into 32 bits;
// nothing for an empty text, a word or a number out of range.
std::optional<std::int32_t> readStoredNumber(const QString& text);

// Reads "Time Delay", "Speed", "Browse time" and "Randomise", in that order;
// a value that cannot be read leaves its field as it is.
void LoadSettings(MainWindowState& s);

// Writes "Time Delay", "Speed", "Randomise" and "Browse time", in that order,
// as numbers in the C locale's form whatever the user's locale.
void SaveSettings(const MainWindowState& s);

// Sets ScreenWidth and ScreenHeight from the stored "Resolution" ("w,h");
// when none is stored, from `primaryScreen` (device pixels) if it answers,
// else 640 x 480.
void ReadScreenSize(MainWindowState& s,
                    const std::function<std::optional<QSize>()>& primaryScreen = {});

} // namespace Settings
