// Compiled as part of the Chromium browser: Firefox, the other family beside
// it, must not be found.
#include "platform/browser/firefox/FirefoxBrowser.h"

int probeBrowserSideways() {
    return 0;
}
