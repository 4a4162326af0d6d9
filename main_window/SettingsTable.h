#pragma once

#include "common/MainWindowState.h"
#include "store/CWinReestr.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <limits>

// Every value the program keeps in the store, each once: the key it lies
// under, its name, how its text is written and read, what it is when nothing
// is stored, and the range the program holds it to. The names are the
// store's own and are read back by every later version: they are no text the
// user reads, and a change of the string table never renames them.
namespace SettingsTable {

// A key of the store: its root and its "\"-separated path.
struct Key {
    std::int32_t root;
    QStringView path;
};

// The program's own key, read at the start and written at the close.
inline constexpr Key kSettingsKey{CWinReestr::HKEY_CURRENT_USER,
                                  u"Software\\Kelboro\\Tavrin\\Settings"};
// The display settings, which the program only reads.
inline constexpr Key kDisplayKey{CWinReestr::HKEY_CURRENT_CONFIG, u"Display\\Settings"};

// How a value's text is written and read.
enum class Form {
    Tenths,     // a whole number of tenths of a second, in plain decimal
    Number,     // the stored number form; read back rounded to a whole number
    SiteList,   // the site list's count-prefixed form (browsing/SiteListStore.h)
    ScreenSize, // width "," height in pixels; never written
    Token,      // the text as handed out; "" removes the value
};

struct Value {
    Key key;
    QStringView name;
    Form form;
};

// One of the four parameters: its value in the store, the state field it
// loads into, the field's value when nothing is stored, and the range the
// parameter fields and the slider hold it to once it is loaded (a loaded
// value outside it is brought to the nearer end).
template <typename Field> struct Parameter {
    Value value;
    Field MainWindowState::*field;
    Field fallback;
    Field minimum;
    Field maximum;
};

inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

inline constexpr Parameter<std::int32_t> TimeDelay{{kSettingsKey, u"Time Delay", Form::Tenths},
                                                   &MainWindowState::DelayTicks,
                                                   1,
                                                   1,
                                                   std::numeric_limits<std::int32_t>::max()};
inline constexpr Parameter<double> Speed{
    {kSettingsKey, u"Speed", Form::Number}, &MainWindowState::MouseSpeed, 3, 0, kNoLimit};
inline constexpr Parameter<double> Randomise{
    {kSettingsKey, u"Randomise", Form::Number}, &MainWindowState::RandomizeLevel, 200, 0, 1000};
// A browse time below its minimum turns browsing off, held as kBrowsingOff.
inline constexpr Parameter<double> BrowseTime{
    {kSettingsKey, u"Browse time", Form::Number}, &MainWindowState::BrowseTime, 10, 1, kNoLimit};
inline constexpr double kBrowsingOff = -1;

// Nothing stored: the built-in list, stored at once.
inline constexpr Value Sites{kSettingsKey, u"Sites", Form::SiteList};

// Nothing stored (and no screen that answers): 640 x 480.
inline constexpr Value Resolution{kDisplayKey, u"Resolution", Form::ScreenSize};
inline constexpr std::int32_t kFallbackScreenWidth = 640;
inline constexpr std::int32_t kFallbackScreenHeight = 480;

// The desktop's token that spares the consent question for the pointer at
// the next start; nothing stored: none, and the desktop asks.
inline constexpr Value PointerToken{kSettingsKey, u"Pointer Token", Form::Token};

// Every stored value.
inline constexpr Value kAll[] = {TimeDelay.value, Speed.value, Randomise.value, BrowseTime.value,
                                 Sites,           Resolution,  PointerToken};

inline QString keyPath(const Value& value) {
    return value.key.path.toString();
}
inline QString name(const Value& value) {
    return value.name.toString();
}

} // namespace SettingsTable
