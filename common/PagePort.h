#pragma once

// The embedded pane's two local pages.
class PagePort {
public:
    virtual ~PagePort() = default;
    // Shows Support/start.html (idle, and a work phase of the schedule).
    virtual void showStartPage() = 0;
    // Shows Support/los.html (running, and a pause phase of the schedule).
    virtual void showRunPage() = 0;
};
