#pragma once

#include "store/StoreSnapshot.h"

// The store's part of a start of the program, for the current user's file:
// reads it once, for all the values the start-up reads. A file that cannot
// be read whole is left as it is, and said so on standard error.
StoreSnapshot openUserStore();
