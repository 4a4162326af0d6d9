// A bare Qt window that moves the pointer inside itself the way Tavrin does
// at its defaults: a read and an XTest move 200 or 300 ms apart, woken only
// for the moves, through Tavrin's own pointer port. The CPU floor of any Qt
// program doing Tavrin's X work. Kept apart from the bare window so the
// memory baselines open no X connection of their own.
//
// usage: bench_bare_mover [--every MS]
//   --every MS  a move every MS milliseconds instead of the 200/300 mix, for
//               the like-for-like comparison with RANDOMIZE 0 (200)
#include "MovesInside.h"

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<int> msApart{200, 300, 300}; // about Tavrin's mix at RANDOMIZE 200
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--every") == 0)
            msApart = {std::atoi(argv[i + 1])};
    QWidget window;
    window.setWindowTitle("bench bare mover");
    window.resize(253, 149);

    MovesInside moves(window, msApart);
    window.show();
    return app.exec();
}
