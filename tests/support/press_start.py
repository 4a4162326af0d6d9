#!/usr/bin/python3
# Presses a program's Start button through the accessibility bus (AT-SPI):
# no input device, window position or focus involved, so it works in any
# session, X11 or Wayland. The program must run with
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus.
# usage: press_start.py APP_NAME [TIMEOUT_SECONDS]; exits 0 once pressed.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_button(node, caption, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == caption:
            return node
        for i in range(node.get_child_count()):
            found = find_button(node.get_child_at_index(i), caption, depth + 1)
            if found:
                return found
    except gi.repository.GLib.Error:
        pass
    return None


def main():
    app_name = sys.argv[1]
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 20)
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == app_name:
                button = find_button(app, "Start")
                if button is not None:
                    button.get_action_iface().do_action(0)
                    return 0
        time.sleep(0.2)
    print(f"press_start.py: no Start button of {app_name}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
