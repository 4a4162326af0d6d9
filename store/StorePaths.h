#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Where the keys of one root are kept.
struct StoreLocation {
    QString filePath; // empty when the root has no file (nothing stored)
    bool writable = false;
};

// The file behind a root, by its handle value; nothing for a root the store
// does not know. The current user's and the current configuration's files
// live in $XDG_CONFIG_HOME/Kelboro/Tavrin/ (default $HOME/.config; with
// neither set they have no file, and nothing is kept); the machine's
// file is read from the first folder of $XDG_CONFIG_DIRS (default /etc/xdg)
// that holds Kelboro/Tavrin/machine.reg, and is never written.
std::optional<StoreLocation> storeLocation(std::int32_t root);

// Where key `KeyName` of `KeyRoot` is kept: nothing for a root the store does
// not know or a path no key can have.
std::optional<StoreLocation> keyLocation(std::int32_t KeyRoot, const QString& KeyName);

// The file that key `KeyName` of `KeyRoot` is written into: nothing where
// keyLocation() has none, or keeps the root read-only.
std::optional<QString> writableKeyFile(std::int32_t KeyRoot, const QString& KeyName);

// Where values that could not be written into `storeFile` are kept, in the
// order they are tried: beside it, then in the program's folder of the
// user's cache ($XDG_CACHE_HOME, default $HOME/.cache) and of the user's
// runtime folder ($XDG_RUNTIME_DIR), for a disk on which the first allows
// nothing more. Each place is given as a file of the store file's name
// there; its copies lie beside it.
QStringList keptAsidePlaces(const QString& storeFile);
