#!/usr/bin/env python3
"""A virtual touchscreen on mutter's monitor, played from standard input.

Opens a remote desktop session of mutter's, linked to a screen cast of its
monitor (mutter places a session's touches on one of its streams), and reads
commands, one a line:

    down SLOT X Y     a finger comes down at X, Y (pixels of the monitor)
    motion SLOT X Y   that finger moves to X, Y
    up SLOT           that finger lifts
    key CODE          a key pressed and released, by its Linux input event code
                      (87 for F11: a keysym finds no key on mutter's headless keyboard)

and answers each with "ok" once mutter has taken it, or "error: WHY". Before
the first it prints "ready WIDTH HEIGHT", the monitor's size in pixels. With
--scale, the monitor is first given that scale, so that windows are drawn at
it. The sessions end with the driver.

usage: touch_driver.py [--scale SCALE]
"""
import argparse
import sys

import dbus

DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
PROPERTIES = "org.freedesktop.DBus.Properties"
# ApplyMonitorsConfig's methods: until the next change, not kept on disk.
TEMPORARY = 1


def set_monitor_scale(bus, scale):
    config = dbus.Interface(bus.get_object(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig"), DISPLAY_CONFIG)
    serial, monitors, _logical_monitors, _properties = config.GetCurrentState()
    if len(monitors) != 1:
        sys.exit(f"touch_driver.py: mutter has {len(monitors)} monitors, not one")
    (connector, _vendor, _product, _serial), modes, _monitor_properties = monitors[0]
    mode = next(mode for mode in modes if mode[6].get("is-current", False))
    mode_id, width, height, supported_scales = mode[0], mode[1], mode[2], mode[5]
    if not any(abs(offered - scale) < 1e-6 for offered in supported_scales):
        offered = ", ".join(f"{s:g}" for s in supported_scales)
        sys.exit(f"touch_driver.py: mutter offers no scale {scale:g} for its {width} x {height} monitor "
                 f"(only {offered})")
    logical_monitor = (dbus.Int32(0), dbus.Int32(0), dbus.Double(scale), dbus.UInt32(0), True,
                       [(connector, mode_id, dbus.Dictionary({}, signature="sv"))])
    config.ApplyMonitorsConfig(serial, dbus.UInt32(TEMPORARY), [logical_monitor],
                               dbus.Dictionary({}, signature="sv"))


class Touchscreen:
    def __init__(self, bus):
        desktop = dbus.Interface(bus.get_object(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop"), REMOTE_DESKTOP)
        session = bus.get_object(REMOTE_DESKTOP, desktop.CreateSession())
        session_id = session.Get(REMOTE_DESKTOP + ".Session", "SessionId", dbus_interface=PROPERTIES)
        cast = dbus.Interface(bus.get_object(SCREEN_CAST, "/org/gnome/Mutter/ScreenCast"), SCREEN_CAST)
        cast_session = bus.get_object(SCREEN_CAST, cast.CreateSession({"remote-desktop-session-id": session_id}))
        # The primary monitor's stream; its position and size say where its
        # pixels lie.
        self.stream = dbus.Interface(cast_session, SCREEN_CAST + ".Session").RecordMonitor(
            "", dbus.Dictionary({}, signature="sv"))
        parameters = bus.get_object(SCREEN_CAST, self.stream).Get(SCREEN_CAST + ".Stream", "Parameters",
                                                                   dbus_interface=PROPERTIES)
        self.width, self.height = (int(n) for n in parameters["size"])
        self.session = dbus.Interface(session, REMOTE_DESKTOP + ".Session")
        self.session.Start()

    def play(self, words):
        command, arguments = words[0], words[1:]
        if command in ("down", "motion") and len(arguments) == 3:
            slot, x, y = dbus.UInt32(int(arguments[0])), float(arguments[1]), float(arguments[2])
            notify = self.session.NotifyTouchDown if command == "down" else self.session.NotifyTouchMotion
            notify(self.stream, slot, x, y)
        elif command == "up" and len(arguments) == 1:
            self.session.NotifyTouchUp(dbus.UInt32(int(arguments[0])))
        elif command == "key" and len(arguments) == 1:
            code = dbus.UInt32(int(arguments[0]))
            self.session.NotifyKeyboardKeycode(code, True)
            self.session.NotifyKeyboardKeycode(code, False)
        else:
            raise ValueError(f"not a command: {' '.join(words)}")


def main():
    parser = argparse.ArgumentParser(usage=__doc__.strip().splitlines()[-1])
    parser.add_argument("--scale", type=float)
    options = parser.parse_args()
    bus = dbus.SessionBus()
    if options.scale is not None:
        set_monitor_scale(bus, options.scale)
    touchscreen = Touchscreen(bus)
    print("ready", touchscreen.width, touchscreen.height, flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            touchscreen.play(words)
            print("ok", flush=True)
        except (ValueError, dbus.DBusException) as failure:
            print("error:", str(failure).replace("\n", " "), flush=True)


if __name__ == "__main__":
    main()
