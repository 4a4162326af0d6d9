#pragma once

#include "store/StoreSnapshot.h"

// The store's part of a start of the program, for the current user's file.
// Under the lock, it removes the unfinished new files that writers killed in
// the middle of a write left beside it, and takes back the values of
// `keptKey` that closes kept aside when they could not write it, each unless
// the store was written under its name since (see KeptAside.h), and says
// once which; a copy goes once the store holds or replaced all its values.
// Then it reads the file once, for all the values the start-up reads. When
// the file cannot be read whole, or the settings cannot be saved (no folder
// for them, a folder or file that cannot be written), it says so once on
// standard error; a file that cannot be read whole is left as it is.
StoreSnapshot openUserStore(const QString& keptKey);
