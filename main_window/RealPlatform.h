#pragma once

#include "main_window/frmMain.h"

// The real platform behind the main window's ports: the session the program
// runs in, the pointer route it offers, the browser the user has, the window's
// frame and the system behind the About box. The one place the program is put
// together: only the program itself (and the tests that run the window on the
// real platform) assemble it.
frmMain::Platform realPlatform();
