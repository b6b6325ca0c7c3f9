#!/usr/bin/python3
"""The desktop services a tray program talks to, for tests on a private session bus: a
StatusNotifierWatcher with a host, as the panels of KDE, GNOME with AppIndicator and most
Wayland desktops run it, and a notification daemon. Imported by the tests, or run on its own:

    fake_desktop.py LOG    serves until stopped, one JSON line in LOG per call received

The first line of LOG is {"ready": true} once both names are taken."""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
NOTIFICATIONS = "org.freedesktop.Notifications"


class Watcher(dbus.service.Object):
    """Keeps the items that registered, by the bus name they live under."""

    def __init__(self, bus, on_event):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus_name = dbus.service.BusName(WATCHER, bus)
        self.items = []
        self._on_event = on_event

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names either its bus name or, with its sender's name, an object path.
        name = str(sender) if service.startswith("/") else str(service)
        self.items.append(name)
        self._on_event({"item": name})
        self.StatusNotifierItemRegistered(name)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": True,
            "ProtocolVersion": dbus.Int32(0),
        }


class Notifications(dbus.service.Object):
    """Takes notifications and keeps them."""

    def __init__(self, bus, on_event):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.bus_name = dbus.service.BusName(NOTIFICATIONS, bus)
        self.shown = []
        self._on_event = on_event

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        shown = {"app": str(app_name), "summary": str(summary), "body": str(body),
                 "desktop-entry": str(hints.get("desktop-entry", ""))}
        self.shown.append(shown)
        self._on_event({"notification": shown})
        return dbus.UInt32(len(self.shown))

    @dbus.service.method(NOTIFICATIONS, out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NOTIFICATIONS, out_signature="ssss")
    def GetServerInformation(self):
        return ["fake", "tests", "1", "1.2"]

    @dbus.service.method(NOTIFICATIONS, in_signature="u")
    def CloseNotification(self, notification_id):
        pass


def start(on_event=lambda event: None):
    """Both services on the session bus; the caller runs the GLib main loop."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    return bus, Watcher(bus, on_event), Notifications(bus, on_event)


def main():
    with open(sys.argv[1], "a", buffering=1) as log:
        def record(event):
            log.write(json.dumps(event) + "\n")
        services = start(record)
        record({"ready": True})
        GLib.MainLoop().run()
        del services


if __name__ == "__main__":
    main()
