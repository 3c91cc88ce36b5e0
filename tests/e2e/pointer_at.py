#!/usr/bin/env python3
"""Prints the wall-clock time (seconds since 1970, to the microsecond) at
which the X pointer first stands at X Y, looking every half millisecond;
exits 1 when it does not within SECONDS.

usage: pointer_at.py X Y SECONDS
"""
import ctypes
import ctypes.util
import sys
import time


def main():
    x, y, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("pointer_at: no display")
    root = xlib.XDefaultRootWindow(display)
    window = ctypes.c_ulong()
    rx, ry, wx, wy = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    mask = ctypes.c_uint()
    end = time.time() + seconds
    while time.time() < end:
        xlib.XQueryPointer(display, root, ctypes.byref(window), ctypes.byref(window), ctypes.byref(rx),
                           ctypes.byref(ry), ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(mask))
        if rx.value == x and ry.value == y:
            print(f"{time.time():.6f}")
            return
        time.sleep(0.0005)
    sys.exit(1)


if __name__ == "__main__":
    main()
