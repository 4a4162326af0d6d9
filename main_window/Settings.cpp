#include "main_window/Settings.h"

#include "browsing/SiteListStore.h"
#include "common/NumberText.h"
#include "common/Rounding.h"
#include "common/StringTable.h"
#include "store/CCommon.h"
#include "store/CWinReestr.h"
#include "store/StoreBatch.h"

#include <QtGlobal>

namespace Settings {

namespace {
template <typename Store> QString readSetting(Store& store, Str::Id name) {
    QString text;
    store.GetKeyValue(CWinReestr::HKEY_CURRENT_USER, loadString(Str::SettingsKey), loadString(name),
                      text);
    return text;
}

// Numbers go into the store in the C locale's form (a point, no group
// separator), so a value saved under one locale loads under any other.
QLocale storeLocale() {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

QString storedNumberText(double value) {
    return NumberText::format(value, storeLocale());
}

template <typename Field> void loadInto(const StoreSnapshot& store, Str::Id name, Field& field) {
    if (const auto value = readStoredNumber(readSetting(store, name)))
        field = *value;
}
} // namespace

std::optional<std::int32_t> readStoredNumber(const QString& text) {
    // Earlier versions wrote the user's locale's form; it is still read.
    auto value = NumberText::parse(text, storeLocale());
    if (!value)
        value = NumberText::parse(text);
    return value ? roundToInt32(*value) : std::nullopt;
}

void LoadSettings(MainWindowState& s, const StoreSnapshot& store) {
    loadInto(store, Str::ValueTimeDelay, s.DelayTicks);
    loadInto(store, Str::ValueSpeed, s.MouseSpeed);
    loadInto(store, Str::ValueBrowseTime, s.BrowseTime);
    loadInto(store, Str::ValueRandomise, s.RandomizeLevel);
}

void SaveSettings(const MainWindowState& s) {
    StoreBatch batch(CWinReestr::HKEY_CURRENT_USER, loadString(Str::SettingsKey));
    batch.setValue(loadString(Str::ValueTimeDelay), QString::number(s.DelayTicks));
    batch.setValue(loadString(Str::ValueSpeed), storedNumberText(s.MouseSpeed));
    batch.setValue(loadString(Str::ValueRandomise), storedNumberText(s.RandomizeLevel));
    batch.setValue(loadString(Str::ValueBrowseTime), storedNumberText(s.BrowseTime));
    // A hand edit that broke a count leaves a stored list that reads only up
    // to the broken record. Writing back what was read would drop the entries
    // after it, so the stored text is kept while the list is unchanged, and
    // kept aside with the file before a list changed in the editor replaces it.
    const QStringList sites = s.SiteList;
    batch.setValue(loadString(Str::ValueSites), StoredSitesText(sites),
                   [&sites](const std::optional<QString>& stored) {
                       if (!stored)
                           return StoreBatch::Stored::Replace;
                       const QStringList read = ParseStoredSites(*stored);
                       if (StoredSitesText(read) == *stored)
                           return StoreBatch::Stored::Replace;
                       return read == sites ? StoreBatch::Stored::KeepStored
                                            : StoreBatch::Stored::ReplaceKeepingCopy;
                   });
    switch (batch.write(QDeadlineTimer(kSaveWaitMs))) {
    case StoreBatch::Outcome::KeptUnsaved:
        qWarning("The settings could not be saved; they are kept in %s",
                 qUtf8Printable(batch.unsavedCopy()));
        break;
    case StoreBatch::Outcome::Lost:
        qWarning("The settings could not be saved, nor kept anywhere else");
        break;
    case StoreBatch::Outcome::Saved:
    case StoreBatch::Outcome::NotSaved:
        break;
    }
}

void ReadScreenSize(MainWindowState& s,
                    const std::function<std::optional<QSize>()>& primaryScreen) {
    CWinReestr store;
    QString text;
    store.GetKeyValue(CWinReestr::HKEY_CURRENT_CONFIG, loadString(Str::DisplayKey),
                      loadString(Str::ValueResolution), text);
    if (text.isEmpty()) {
        const std::optional<QSize> screen = primaryScreen ? primaryScreen() : std::nullopt;
        if (screen && screen->width() > 0 && screen->height() > 0) {
            s.ScreenWidth = screen->width();
            s.ScreenHeight = screen->height();
        } else {
            s.ScreenHeight = 480;
            s.ScreenWidth = 640;
        }
        return;
    }
    CCommon common;
    try {
        const QString heightText = common.Split(text, QStringLiteral(","));
        if (const auto height = readStoredNumber(heightText))
            s.ScreenHeight = *height;
    } catch (const std::exception&) {
        // A text too long to split keeps the height as it was.
    }
    if (const auto width = readStoredNumber(text))
        s.ScreenWidth = *width;
}

QString StoredPointerToken::load() {
    CWinReestr store;
    return readSetting(store, Str::ValuePointerToken);
}

void StoredPointerToken::save(const QString& token) {
    CWinReestr store;
    const QString key = loadString(Str::SettingsKey);
    const QString name = loadString(Str::ValuePointerToken);
    if (token.isEmpty())
        store.DeleteKeyValue(CWinReestr::HKEY_CURRENT_USER, key, name);
    else
        store.SetKeyValue(CWinReestr::HKEY_CURRENT_USER, key, name, token);
}

} // namespace Settings
