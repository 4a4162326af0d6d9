#pragma once

#include <QString>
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
