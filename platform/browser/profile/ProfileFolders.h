#pragma once

#include <QByteArray>
#include <QString>

// The folders a browser's private profile lives in, whichever browser it is.
// Nothing here follows a link it finds at a name of ours, and nothing changes
// outside the folders it made.

// Creates every missing folder of `dir` owner-only, whatever the umask;
// folders that exist keep their mode. True when `dir` is then a folder.
bool makePrivateFolders(const QString& dir);

// Creates `dir` and every missing folder above it owner-only; `dir` itself
// must then be a folder of ours, not a link to one, and is made owner-only.
// False otherwise: what a link points to is left as it is.
bool prepareProfileDir(const QString& dir);

// Removes the folder `path` and everything in it that is ours to remove.
// Links are removed, never followed; nothing on another file system is
// touched (a file system mounted inside stays, with the folders above it);
// only folders inside are made writable, to be emptied. `path` itself must be
// a folder of ours (not a link) on the file system of the folder holding it.
// The entry `last` of `path`, when given, goes only once everything else
// has gone, so a folder that could not be emptied keeps it. Folders nested
// deeper than a profile ever goes are left. True when all of it is gone.
bool removeOwnFolder(const QString& path, const QString& last = QString());

// The folder `name` of the open folder `parentFd`, made owner-only when
// missing and opened without following a link: a folder of ours, made
// owner-only as itself (never through a link). Its descriptor, or -1 where
// `name` is a link, not a folder, or someone else's.
int openPrivateFolderAt(int parentFd, const QByteArray& name);

// Puts `content` in the file `name` of the open folder `dirFd`, a folder of
// ours that only we may write in: a file that already holds it is left as it
// is; otherwise a new file takes its place. False where `name` is a link, not
// a file, or someone else's: it is left as it is.
bool writeOwnFileAt(int dirFd, const QByteArray& name, const QByteArray& content);

// The file `name` of the open folder `dirFd`, made when missing, opened
// without following a link, and locked for as long as the descriptor stays
// open (the kernel lets go when we die, however we die). Its descriptor, or
// -1 where it is a link, not a file, someone else's, or locked by another.
int lockOwnFileAt(int dirFd, const QByteArray& name);
