#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <memory>

class ChromiumProcess;
class ScratchProfile;

// Ends a browser process we no longer use without making the event loop wait:
// it gets `graceMs` to quit on its own (its pipe is closed), then it is killed
// with its process group; either way it is reaped and its scratch profile is
// removed. What is still ending when the application object goes away, after
// the windows have gone, is finished then, so no browser outlives us.
class ChromiumReaper : public QObject {
    Q_OBJECT
public:
    static void endInBackground(std::unique_ptr<ChromiumProcess> process,
                                std::unique_ptr<ScratchProfile> profile, int graceMs);
    ~ChromiumReaper() override;

private:
    ChromiumReaper(std::unique_ptr<ChromiumProcess> process,
                   std::unique_ptr<ScratchProfile> profile, int graceMs, QObject* parent);
    void finishNow();

    std::unique_ptr<ScratchProfile> profile_; // removed after the process ended
    std::unique_ptr<ChromiumProcess> process_;
    QDeadlineTimer deadline_;
};
