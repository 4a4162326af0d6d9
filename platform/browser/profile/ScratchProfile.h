#pragma once

#include <QString>
#include <functional>

// A throw-away browser profile beside our own, for when another copy of the
// program has its browser on ours. Its folder holds a marker that says the
// program made it, and the marker is locked for as long as this object lives;
// the kernel drops the lock when we die, however we die, so a later start
// tells a folder left behind from one in use, and never takes a folder of
// someone else's with a name alike for one of its own.
class ScratchProfile {
public:
    // Tells whether a running browser holds the profile in a folder.
    using InUse = std::function<bool(const QString& folder)>;

    // Creates "<profileDir>-XXXXXX", owner-only, marked and locked; see isValid().
    explicit ScratchProfile(const QString& profileDir);
    // Removes the folder and everything in it that is ours.
    ~ScratchProfile();
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    bool isValid() const { return lockFd_ >= 0; }
    QString path() const { return path_; }

    // Removes the scratch profiles beside `profileDir` that carry our marker,
    // that nobody holds and that no running browser uses (as `inUse` tells);
    // returns how many were removed. Nothing else beside it is touched.
    static int removeLeftovers(const QString& profileDir, const InUse& inUse = {});

private:
    QString path_;
    int lockFd_ = -1;
};
