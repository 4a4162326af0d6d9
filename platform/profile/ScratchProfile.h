#pragma once

#include <QString>

// A throw-away browser profile beside our own, for when another copy of the
// program has its browser on ours. Its folder holds a lock for as long as
// this object lives; the kernel drops the lock when we die, however we die,
// so a later start tells a folder left behind from one in use.
class ScratchProfile {
public:
    // Creates "<profileDir>-XXXXXX", owner-only and locked; see isValid().
    explicit ScratchProfile(const QString& profileDir);
    // Removes the folder and everything in it.
    ~ScratchProfile();
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    bool isValid() const { return lockFd_ >= 0; }
    QString path() const { return path_; }

    // Removes the scratch profiles beside `profileDir` that nobody holds and
    // no running browser uses; returns how many were removed.
    static int removeLeftovers(const QString& profileDir);

private:
    QString path_;
    int lockFd_ = -1;
};
