#pragma once

class QWidget;

// Centres a dialog that is about to be shown over its owner's window, client
// area over client area, and keeps its frame on the owner's screen. Call it
// from the dialog's show event, after QDialog's own.
//
// Qt places a dialog the same way, but for one that has never been shown it
// does not know the frame yet, and the window manager then puts the client
// area where the frame should have gone: one title bar too high.
void centreOverOwner(QWidget* dialog);
