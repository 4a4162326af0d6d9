#pragma once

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
// True when all of it is gone.
bool removeOwnFolder(const QString& path);
