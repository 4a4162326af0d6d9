#pragma once

#include "platform/browser/profile/ScratchProfile.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

// What a browser's profile holds besides what the browser makes there.
struct ProfileLayout {
    // Folders for what the browser would write elsewhere: beside our own
    // profile, inside a throw-away one.
    QStringList folders;
    // Files written into the profile: name and content.
    std::vector<std::pair<QByteArray, QByteArray>> files;
};

// The profile folder a browser runs on, with the folders of its layout, and
// what keeps it ours while the browser runs: the lock on our own profile, or
// the throw-away profile it is. Let go only after the browser has ended.
struct BrowserProfile {
    BrowserProfile() = default;
    BrowserProfile(BrowserProfile&& other) noexcept;
    BrowserProfile& operator=(BrowserProfile&&) = delete;
    ~BrowserProfile();

    QString path;                   // "" when no profile could be had
    QMap<QString, QString> folders; // each folder of the layout, by name
    std::unique_ptr<ScratchProfile> scratch;
    int lockFd = -1; // held on our own profile while a browser runs on it
};

// Our private profile `profileDir`, or else a throw-away profile beside it.
// Ours is taken when it and every folder and file of `layout` at its names
// can be made and opened without following a link and are ours, when no
// live copy of the program holds its lock (the lock is then ours), and when
// no browser runs on it (`inUse`: one on it while no copy holds the lock is
// not ours, and is left alone). Otherwise what is found at those names is
// left as it is, and the browser runs on a throw-away profile whose layout
// lies inside it. Leftover throw-away profiles that nobody holds are removed
// first.
BrowserProfile chooseBrowserProfile(const QString& profileDir, const ProfileLayout& layout,
                                    const ScratchProfile::InUse& inUse);
