// Compiled as part of the X11 cursor: the browser is another job of the
// platform, beside the pointer, and must not be found.
#include "platform/browser/chromium/ChromiumBrowser.h"

int probePlatformSideways() {
    return 0;
}
