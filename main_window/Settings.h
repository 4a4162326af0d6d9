#pragma once

#include "common/MainWindowState.h"
#include "common/RestoreTokenPort.h"
#include "store/CWinReestr.h"
#include "store/StoreSnapshot.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// The four parameters kept between runs (saved together with the site list),
// and the screen size.
namespace Settings {

// A stored number: a decimal in the C locale's form, or else in the user's
// locale (as earlier versions wrote it), rounded half to even into 32 bits;
// nothing for an empty text, a word or a number out of range.
std::optional<std::int32_t> readStoredNumber(const QString& text);

// Reads "Time Delay", "Speed", "Browse time" and "Randomise", in that order,
// from `stored` (by default the store as it is now); a value that cannot be
// read leaves its field as it is.
void LoadSettings(MainWindowState& s,
                  const StoreSnapshot& stored = StoreSnapshot(CWinReestr::HKEY_CURRENT_USER));

// How long the shut-down waits, at most, for another writer of the store.
constexpr int kSaveWaitMs = 2000;

// The shut-down save: writes "Time Delay", "Speed", "Randomise", "Browse time"
// (numbers in the C locale's form whatever the user's locale) and then the
// site list under "Sites", all in one store cycle, waiting for
// another writer at most kSaveWaitMs in all. What cannot be written to the
// store is kept in a copy beside it (and named on standard error). A stored
// "Sites" text that does not read back whole is never replaced by the part
// of it that was read: it stays as it is while the list is unchanged, and
// the file is kept aside before a changed list replaces it.
void SaveSettings(const MainWindowState& s);

// Sets ScreenWidth and ScreenHeight from the stored "Resolution" ("w,h");
// when none is stored, from `primaryScreen` (device pixels) if it answers,
// else 640 x 480.
void ReadScreenSize(MainWindowState& s,
                    const std::function<std::optional<QSize>()>& primaryScreen = {});

// The desktop's token that spares the consent question for the pointer on the
// next start, kept as "Pointer Token" under the settings key at once when the
// desktop hands it out ("" deletes it): a run that ends without its shut-down
// still leaves the new token, since the old one is good for one start only.
class StoredPointerToken final : public RestoreTokenPort {
public:
    QString load() override;
    void save(const QString& token) override;
};

} // namespace Settings
