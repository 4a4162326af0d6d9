// Compiled as part of the Chromium browser: the folders it links, the
// browser's profile and its windows, are there.
#include "platform/browser/profile/BrowserProfile.h"
#include "platform/browser/windows/BrowserDisplay.h"

int probePlatformDownward() {
    return sizeof(BrowserDisplay) > 0 ? 0 : 1;
}
