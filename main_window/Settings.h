#pragma once

#include "common/MainWindowState.h"
#include "common/RestoreTokenPort.h"
#include "store/CWinReestr.h"
#include "store/StoreSnapshot.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

// The program's stored settings, the values of SettingsTable.h: the four
// parameters and the site list (read at the start, written at the close),
// the screen size (read at the start and at each start of the motion) and
// the pointer token (read and written when the desktop hands one out).
//
// An instance is what the store held when it was made; the start-up reads
// every value from one, so the store file is read once for all of them.
class Settings {
public:
    // The start of the program: what an earlier close had to keep aside is
    // taken back into the user's store first (StoreStartUp.h), which is
    // then read once.
    static Settings atStartUp();
    // The user's store as it is now.
    Settings();
    explicit Settings(StoreSnapshot stored);

    // Reads "Time Delay", "Speed", "Browse time" and "Randomise", in that
    // order; a value that cannot be read leaves its field as it is.
    void LoadSettings(MainWindowState& s) const;

    // `SiteList` becomes the list stored under "Sites", or, when nothing is
    // stored, the built-in list, which is then stored at once.
    void LoadSiteList(QStringList& SiteList) const;

    // How long the shut-down waits, at most, for another writer of the store.
    static constexpr int kSaveWaitMs = 2000;

    // The shut-down save: writes "Time Delay", "Speed", "Randomise", "Browse
    // time" (numbers in the C locale's form whatever the user's locale) and
    // then the site list under "Sites", all in one store cycle, waiting for
    // another writer at most kSaveWaitMs in all. What cannot be written to
    // the store is kept in a copy beside it (and named on standard error). A
    // stored "Sites" text that does not read back whole is never replaced by
    // the part of it that was read: it stays as it is while the list is
    // unchanged, and the file is kept aside before a changed list replaces it.
    static void SaveSettings(const MainWindowState& s);

    // Sets ScreenWidth and ScreenHeight from the stored "Resolution" ("w,h");
    // when none is stored, from `primaryScreen` (device pixels) if it
    // answers, else 640 x 480.
    static void ReadScreenSize(MainWindowState& s,
                               const std::function<std::optional<QSize>()>& primaryScreen = {});

    // A stored number: a decimal in the C locale's form, or else in the
    // user's locale (as earlier versions wrote it), rounded half to even into
    // 32 bits; nothing for an empty text, a word or a number out of range.
    static std::optional<std::int32_t> readStoredNumber(const QString& text);

    // The desktop's token that spares the consent question for the pointer
    // on the next start, kept under "Pointer Token" at once when the desktop
    // hands it out ("" removes it): a run that ends without its shut-down
    // still leaves the new token, since the old one is good for one start
    // only.
    static QString loadPointerToken();
    static void savePointerToken(const QString& token);

    // The pointer token, for the pointer devices that keep one.
    class StoredPointerToken final : public RestoreTokenPort {
    public:
        QString load() override { return loadPointerToken(); }
        void save(const QString& token) override { savePointerToken(token); }
    };

private:
    StoreSnapshot stored_;
};
