#!/usr/bin/python3
# Prints the text of every label of a program's windows, one a line, read
# through the accessibility bus (AT-SPI) as press_start.py presses its
# buttons: no screen, window position or focus involved. The program must run
# with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus.
# usage: window_texts.py APP_NAME; exits 1 when the program is not found.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def labels(node, depth=0):
    if node is None or depth > 12:
        return
    try:
        if node.get_role() == Atspi.Role.LABEL:
            yield node.get_name()
        for i in range(node.get_child_count()):
            yield from labels(node.get_child_at_index(i), depth + 1)
    except gi.repository.GLib.Error:
        return


def main():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == sys.argv[1]:
            for text in labels(app):
                print(text)
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
