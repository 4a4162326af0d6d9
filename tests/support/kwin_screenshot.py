#!/usr/bin/python3
# Takes a picture of KWin's screen through its screenshot interface on the
# session bus (org.kde.KWin.ScreenShot2), as a PNG file. KWin answers only a
# program that a desktop entry allows it
# (X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2).
# usage: kwin_screenshot.py OUT.png WIDTH HEIGHT
import os
import struct
import sys
import zlib

import dbus


def png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def main():
    out, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    bus = dbus.SessionBus()
    shot = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                          "org.kde.KWin.ScreenShot2")
    read_end, write_end = os.pipe()
    meta = shot.CaptureArea(0, 0, dbus.UInt32(width), dbus.UInt32(height),
                            {"native-resolution": True}, dbus.types.UnixFd(write_end))
    os.close(write_end)
    data = b""
    while True:
        part = os.read(read_end, 1 << 20)
        if not part:
            break
        data += part
    w, h, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
    # Premultiplied 32-bit pixels, blue first in memory: kept as red, green, blue.
    rows = []
    for y in range(h):
        line = data[y * stride:y * stride + w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    png(out, w, h, rows)


if __name__ == "__main__":
    sys.exit(main())
