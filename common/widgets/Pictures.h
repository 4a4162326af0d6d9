#pragma once

#include <QIcon>
#include <QString>

// One of the program's compiled-in pictures, ":/icons/<name>.png", with its
// double-size copy "<name>@2x.png" for high-DPI screens. Both are read with
// Qt's built-in PNG reader alone: letting Qt guess the format would load every
// image plug-in on the system just to ask each whether it reads PNG.
QIcon programPicture(const QString& name);
