#pragma once

// The mover timer's period; the delay between moves is counted in its ticks.
inline constexpr int kMoverIntervalMs = 100;
