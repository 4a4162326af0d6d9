#pragma once

// A session bus that takes connections and never answers would hold the first
// call on it for good: Qt's connection to the bus waits for the bus's
// greeting, and Qt's own accessibility bridge makes that call while the first
// window is built, before any route of ours is chosen. So the bus is asked
// first, for a short while, over a socket of our own: its greeting's first
// line is sent and any reply will do. A bus that stays silent is left alone
// for the run: its address is replaced with one that fails at once, for Qt,
// for our routes and for the browser we start. Only the local socket forms of
// the address are asked (unix:path=, unix:abstract=, or $XDG_RUNTIME_DIR/bus
// when none is set); a socket that cannot be reached fails at once anyway.
// Returns false when the bus did not answer within `timeoutMs`. Call it
// before the application object is made.
bool checkSessionBus(int timeoutMs);

// Whether checkSessionBus() found the bus silent.
bool sessionBusFoundSilent();
