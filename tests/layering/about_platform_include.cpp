// Compiled as part of the About box: the real system behind its System Info
// button is handed in by the program's assembly, and the box must not find it.
#include "platform/sysinfo/SystemSysInfo.h"

int probeAboutPlatform() {
    return 0;
}
