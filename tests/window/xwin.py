#!/usr/bin/env python3
"""X window helpers for the window tests. Pixel values: from our screenshots (8-bit indexed PNG)
and from a window on the X display (libX11 through ctypes, no extra modules).

  xwin.py png FILE X,Y ...          "X,Y INDEX R G B" for each pixel of the PNG
  xwin.py png-info FILE             "WIDTH HEIGHT" and the palette size
  xwin.py window WID X,Y ...        "X,Y R G B" for each pixel of the window
  xwin.py window-size WID           "WIDTH HEIGHT" of the window
  xwin.py picture WID X,Y ... [--aspect]
                                    "X,Y R G B" of screen pixel (X, Y) as the
                                    window shows it (middle of its scaled cell)
  xwin.py root                      the root window's id
  xwin.py destroy WID               destroys the window, as another X client may
  xwin.py close WID                 asks the window to close, as a window
                                    manager's close button does
  xwin.py match FILE PCX [--palette] [X0,Y0,X1,Y1 ...]
                                    checks that the screenshot's pixels in the
                                    boxes (inclusive; default all) are those of
                                    the picture file PCX, and with --palette
                                    that its colours 0..254 are the PCX's as the
                                    6-bit DAC shows them; "same" or the first
                                    difference (exit status 1)
  xwin.py same FILE1 FILE2 [X0,Y0,X1,Y1 ...]
                                    checks that two screenshots have the same
                                    pixels in the boxes; "same" or the first
                                    difference (exit status 1)
  xwin.py find FILE INDEX [X0,Y0,X1,Y1]
                                    "X,Y" of every pixel of colour INDEX in the
                                    box, one a line
  xwin.py differ FILE WID [--aspect]  how many screen pixels the window shows in
                                    other colours than the screenshot
  xwin.py compare FILE WID [--aspect]
                                    checks every pixel of a 320 x 200 screenshot
                                    against the window's picture; prints the
                                    scale and "same", or the first difference
                                    (exit status 1)
"""
import ctypes
import ctypes.util
import os
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows of indexes, palette of (r, g, b)) of an 8-bit indexed PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, palette, header = 8, b"", [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 3, 0):
        raise ValueError(f"{path}: not an 8-bit indexed, non-interlaced PNG")
    raw = zlib.decompress(idat)
    rows, prev, stride = [], bytearray(width), width + 1
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):  # filters with 1 byte a pixel
            a = line[x - 1] if x else 0
            b, c = prev[x], (prev[x - 1] if x else 0)
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, palette


def read_pcx(path):
    """(rows of indexes, palette) of a 320 x 200 picture file as the game reads it:
    one run-length stream for the 64,000 pixels, the palette in the last 768 bytes."""
    with open(path, "rb") as f:
        data = f.read()
    pixels, pos = bytearray(), 128
    while len(pixels) < 64000 and pos < len(data):
        b = data[pos]
        pos += 1
        if b >= 192:
            pixels += bytes([data[pos]]) * (b - 192)
            pos += 1
        else:
            pixels.append(b)
    palette = [tuple(data[-768 + 3 * i:-768 + 3 * i + 3]) for i in range(256)]
    return [bytes(pixels[y * 320:(y + 1) * 320]) for y in range(200)], palette


def boxes(args, default):
    found = [tuple(int(v) for v in a.split(",")) for a in args if a.count(",") == 3]
    return found or [default]


def first_difference(rows1, rows2, box_args):
    """The first pixel, within the boxes, where two pictures differ, or None."""
    for x0, y0, x1, y1 in boxes(box_args, (0, 0, 319, 199)):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if rows1[y][x] != rows2[y][x]:
                    return x, y
    return None


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("rest", ctypes.c_char * 256)]


def x11():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XGetImage.restype = ctypes.POINTER(XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(WindowAttributes)]
    display = lib.XOpenDisplay(None)
    if not display:
        raise SystemExit("xwin.py: cannot open the X display")
    return lib, display


def grab_window(wid):
    """(width, height, function (x, y) -> (r, g, b)) of the window's current contents."""
    lib, display = x11()
    attributes = WindowAttributes()
    if not lib.XGetWindowAttributes(display, wid, ctypes.byref(attributes)):
        raise SystemExit(f"xwin.py: no window {wid}")
    w, h = attributes.width, attributes.height
    image = lib.XGetImage(display, wid, 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        raise SystemExit(f"xwin.py: cannot read window {wid}")
    im = image.contents
    if im.bits_per_pixel != 32:
        raise SystemExit(f"xwin.py: {im.bits_per_pixel} bits a pixel, expected 32")
    data = ctypes.string_at(im.data, im.bytes_per_line * h)
    stride = im.bytes_per_line

    def pixel(x, y):
        b, g, r = data[y * stride + 4 * x:y * stride + 4 * x + 3]
        return r, g, b
    return w, h, pixel


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_window(wid):
    """Sends WM_DELETE_WINDOW, which is what a window manager's close button does."""
    lib, display = x11()
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = wid
    event.message_type = lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    if not lib.XSendEvent(display, wid, 0, 0, ctypes.byref(event)):
        raise SystemExit(f"xwin.py: cannot send to window {wid}")
    lib.XFlush(display)


def placement(w, h, aspect):
    """Where the window draws the 320 x 200 screen: (sx, sy, left, top). Each game
    pixel is sx x sy window pixels, whole numbers: the largest square multiple
    that fits, or with --aspect sx wide and round(1.2 sx) tall; never below 1."""
    sx = sy = 1
    for k in range(2, 65):
        ky = (6 * k + 2) // 5 if aspect else k
        if 320 * k > w or 200 * ky > h:
            break
        sx, sy = k, ky
    return sx, sy, (w - 320 * sx) // 2, (h - 200 * sy) // 2


def screen_to_window(x, y, w, h, aspect):
    """Window pixel in the middle of the cell that shows screen pixel (x, y)."""
    sx, sy, left, top = placement(w, h, aspect)
    return left + x * sx + sx // 2, top + y * sy + sy // 2


def points(args):
    return [tuple(int(v) for v in a.split(",")) for a in args]


def main(argv):
    if len(argv) < 2 or (len(argv) < 3 and argv[1] != "root"):
        print(__doc__, file=sys.stderr)
        return 2
    command = argv[1]
    if command == "png":
        w, h, rows, palette = read_png(argv[2])
        for x, y in points(argv[3:]):
            i = rows[y][x]
            r, g, b = palette[i]
            print(f"{x},{y} {i} {r} {g} {b}")
    elif command == "png-info":
        w, h, rows, palette = read_png(argv[2])
        print(f"{w} {h} {len(palette)}")
    elif command in ("window", "picture"):
        wid = int(argv[2], 0)
        aspect = "--aspect" in argv
        w, h, pixel = grab_window(wid)
        for x, y in points(a for a in argv[3:] if a != "--aspect"):
            wx, wy = screen_to_window(x, y, w, h, aspect) if command == "picture" else (x, y)
            print(f"{x},{y} %d %d %d" % pixel(wx, wy))
    elif command == "match":
        _, _, rows, palette = read_png(argv[2])
        pcx_rows, pcx_palette = read_pcx(argv[3])
        if "--palette" in argv:
            for i in range(255):
                want = tuple((v & 0xFC) | (v >> 6) for v in pcx_palette[i])
                if palette[i] != want:
                    print(f"colour {i}: screenshot {palette[i]}, picture {want}")
                    return 1
        diff = first_difference(rows, pcx_rows, argv[4:])
        if diff:
            x, y = diff
            print(f"pixel {x},{y}: screenshot {rows[y][x]}, picture {pcx_rows[y][x]}")
            return 1
        print("same")
    elif command == "same":
        _, _, rows1, _ = read_png(argv[2])
        _, _, rows2, _ = read_png(argv[3])
        diff = first_difference(rows1, rows2, argv[4:])
        if diff:
            x, y = diff
            print(f"pixel {x},{y}: {rows1[y][x]} and {rows2[y][x]}")
            return 1
        print("same")
    elif command == "find":
        _, _, rows, _ = read_png(argv[2])
        index = int(argv[3])
        x0, y0, x1, y1 = boxes(argv[4:], (0, 0, 319, 199))[0]
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if rows[y][x] == index:
                    print(f"{x},{y}")
    elif command == "root":
        lib, display = x11()
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        print(lib.XDefaultRootWindow(display))
    elif command == "close":
        close_window(int(argv[2], 0))
    elif command == "destroy":
        lib, display = x11()
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XDestroyWindow(display, int(argv[2], 0))
        lib.XSync(display, 0)
    elif command == "window-size":
        w, h, _ = grab_window(int(argv[2], 0))
        print(f"{w} {h}")
    elif command == "differ":
        aspect = "--aspect" in argv
        _, _, rows, palette = read_png(argv[2])
        w, h, pixel = grab_window(int(argv[3], 0))
        n = sum(palette[rows[y][x]] != pixel(*screen_to_window(x, y, w, h, aspect))
                for y in range(200) for x in range(320))
        print(n)
    elif command == "compare":
        aspect = "--aspect" in argv
        sw, sh, rows, palette = read_png(argv[2])
        if (sw, sh) != (320, 200):
            raise SystemExit(f"xwin.py: screenshot is {sw} x {sh}")
        w, h, pixel = grab_window(int(argv[3], 0))
        sx, sy, left, top = placement(w, h, aspect)
        for y in range(200):
            for x in range(320):
                want = palette[rows[y][x]]
                got = pixel(*screen_to_window(x, y, w, h, aspect))
                if want != got:
                    print(f"screen pixel {x},{y}: screenshot {want}, window {got}")
                    return 1
        # The bars around the picture are black.
        for wx, wy in ((0, 0), (w - 1, h - 1), (left - 1, top), (left, top - 1)):
            if 0 <= wx < w and 0 <= wy < h and (wx < left or wy < top) and pixel(wx, wy) != (0, 0, 0):
                print(f"window pixel {wx},{wy} beside the picture is {pixel(wx, wy)}, not black")
                return 1
        print(f"scale {sx}" + (f" x {sy}" if sy != sx else "") + " same")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    try:
        status = main(sys.argv)
        sys.stdout.flush()
    except BrokenPipeError:  # the reader stopped early (grep -q): not ours to report
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        status = 0
    sys.exit(status)
