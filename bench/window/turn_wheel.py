#!/usr/bin/env python3
"""Turns the mouse wheel down over the pointer's place, a notch each 1/60 s,
for SECONDS; clicks once TAP seconds in. Fake events through XTest, flushed
one by one, so that they come on time. Prints the wall-clock times (seconds
since the epoch) of the first notch, the click and the end.

usage: turn_wheel.py SECONDS TAP
"""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtest = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

seconds, tap = float(sys.argv[1]), float(sys.argv[2])
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("turn_wheel.py: cannot open the X display")


def click(button):
    xtest.XTestFakeButtonEvent(display, button, 1, 0)
    xtest.XTestFakeButtonEvent(display, button, 0, 0)
    x11.XFlush(display)


began = time.time()
tapped = None
notch = 0
while True:
    due = began + notch / 60
    now = time.time()
    if due > began + seconds:
        break
    if due > now:
        time.sleep(due - now)
    if tapped is None and due - began >= tap:
        # The tap has a notch's time to itself, so that no turn comes between its press and release.
        click(1)
        tapped = time.time()
    else:
        click(5)
    notch += 1
print(f"{began:.6f} {tapped:.6f} {time.time():.6f}")
