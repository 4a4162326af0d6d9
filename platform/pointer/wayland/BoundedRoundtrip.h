#pragma once

struct wl_display;

// How long a compositor gets to answer a pointer device's first round trip.
// A compositor answers in milliseconds; a socket that takes the connection
// and never answers must not keep the program from starting.
constexpr int kAnswerTimeoutMs = 2000;

// wl_display_roundtrip with a time limit: true once the compositor has
// answered everything sent before, false when it did not within `timeoutMs`
// or the connection failed.
bool roundtripWithin(wl_display* display, int timeoutMs);
