#pragma once

class TimerPort;

// The mover timer's period; the delay between moves is counted in its ticks.
inline constexpr int kMoverIntervalMs = 100;

// Switches the mover timer off and on again at its period, so a new period
// starts now.
void restartMoverTimer(TimerPort& tmMover);
