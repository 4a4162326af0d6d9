#pragma once

class QWidget;

// Loads the pointer shapes that a window's controls show (the text cursor of
// a field) before the pointer first crosses them. Qt loads a shape from the
// cursor theme the first time it is shown, and reading the theme's files
// costs as much as a hundred of the moving cursor's steps; loaded here, the
// first crossing costs what every later one does.
void loadCursorShapes(const QWidget& window);
