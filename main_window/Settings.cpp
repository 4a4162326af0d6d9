#include "main_window/Settings.h"

#include "browsing/DefaultSites.h"
#include "browsing/SiteListStore.h"
#include "common/NumberText.h"
#include "common/Rounding.h"
#include "main_window/SettingsTable.h"
#include "store/CCommon.h"
#include "store/StoreBatch.h"
#include "store/StoreStartUp.h"

#include <QtGlobal>
#include <exception>

using namespace SettingsTable;

namespace {

template <typename Store> QString readValue(Store& store, const Value& value) {
    QString text;
    store.GetKeyValue(value.key.root, keyPath(value), name(value), text);
    return text;
}

// Numbers go into the store in the C locale's form (a point, no group
// separator), so a value saved under one locale loads under any other.
QLocale storeLocale() {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

template <typename Field>
void loadInto(const StoreSnapshot& store, const Parameter<Field>& p, MainWindowState& s) {
    if (const auto value = Settings::readStoredNumber(readValue(store, p.value)))
        s.*p.field = *value;
}

template <typename Field> QString storedText(const Parameter<Field>& p, const MainWindowState& s) {
    if (p.value.form == Form::Tenths)
        return QString::number(s.*p.field);
    return NumberText::format(s.*p.field, storeLocale());
}

template <typename Field>
void addValue(StoreBatch& batch, const Parameter<Field>& p, const MainWindowState& s) {
    batch.setValue(name(p.value), storedText(p, s));
}

} // namespace

Settings Settings::atStartUp() {
    return Settings(openUserStore(kSettingsKey.path.toString()));
}

Settings::Settings() : stored_(kSettingsKey.root) {}

Settings::Settings(StoreSnapshot stored) : stored_(std::move(stored)) {}

std::optional<std::int32_t> Settings::readStoredNumber(const QString& text) {
    // Earlier versions wrote the user's locale's form; it is still read.
    auto value = NumberText::parse(text, storeLocale());
    if (!value)
        value = NumberText::parse(text);
    return value ? roundToInt32(*value) : std::nullopt;
}

void Settings::LoadSettings(MainWindowState& s) const {
    loadInto(stored_, TimeDelay, s);
    loadInto(stored_, Speed, s);
    loadInto(stored_, BrowseTime, s);
    loadInto(stored_, Randomise, s);
}

void Settings::LoadSiteList(QStringList& SiteList) const {
    SiteList = QStringList();
    QString text;
    try {
        text = readValue(stored_, Sites);
    } catch (const std::exception&) {
        text.clear();
    }
    if (!text.isEmpty()) {
        SiteList = ParseStoredSites(text);
        return;
    }
    SetDefaultSites(SiteList);
    try {
        CWinReestr().SetKeyValue(Sites.key.root, keyPath(Sites), name(Sites),
                                 StoredSitesText(SiteList));
    } catch (const std::exception&) {
        // A failing write changes nothing for the running program.
    }
}

void Settings::SaveSettings(const MainWindowState& s) {
    StoreBatch batch(kSettingsKey.root, kSettingsKey.path.toString());
    addValue(batch, TimeDelay, s);
    addValue(batch, Speed, s);
    addValue(batch, Randomise, s);
    addValue(batch, BrowseTime, s);
    // A hand edit that broke a count leaves a stored list that reads only up
    // to the broken record. Writing back what was read would drop the entries
    // after it, so the stored text is kept while the list is unchanged, and
    // kept aside with the file before a list changed in the editor replaces it.
    const QStringList sites = s.SiteList;
    batch.setValue(name(Sites), StoredSitesText(sites),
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

void Settings::ReadScreenSize(MainWindowState& s,
                              const std::function<std::optional<QSize>()>& primaryScreen) {
    CWinReestr store;
    QString text = readValue(store, Resolution);
    if (text.isEmpty()) {
        const std::optional<QSize> screen = primaryScreen ? primaryScreen() : std::nullopt;
        if (screen && screen->width() > 0 && screen->height() > 0) {
            s.ScreenWidth = screen->width();
            s.ScreenHeight = screen->height();
        } else {
            s.ScreenHeight = kFallbackScreenHeight;
            s.ScreenWidth = kFallbackScreenWidth;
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

QString Settings::loadPointerToken() {
    CWinReestr store;
    return readValue(store, PointerToken);
}

void Settings::savePointerToken(const QString& token) {
    CWinReestr store;
    if (token.isEmpty())
        store.DeleteKeyValue(PointerToken.key.root, keyPath(PointerToken), name(PointerToken));
    else
        store.SetKeyValue(PointerToken.key.root, keyPath(PointerToken), name(PointerToken), token);
}
