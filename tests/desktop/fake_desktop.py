#!/usr/bin/python3
"""The desktop services a tray program talks to, for tests on a private session bus: a
StatusNotifierWatcher with a host, as the panels of KDE, GNOME with AppIndicator, Xfce and most
Wayland desktops run it, and a notification daemon. Like a real panel it runs in a process of
its own, answers at any time and reads every item that registers as a host does (its
interfaces, properties and menu). Started by the tests (Desktop below), or on its own:

    fake_desktop.py LOG [--drop-first] [--no-reader]
        serves until stopped, one JSON line in LOG per call received; --drop-first: the first
        item to register is taken but not listed; --no-reader: a host is said to be there, but
        none reads the items

The first line of LOG is {"ready": true} once both names are taken."""
import json
import pathlib
import subprocess
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
NOTIFICATIONS = "org.freedesktop.Notifications"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
INTROSPECTABLE = "org.freedesktop.DBus.Introspectable"


class Watcher(dbus.service.Object):
    """Keeps the items that registered, by the bus name they live under."""

    def __init__(self, bus, on_event, drop_first=False, reader=True):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus_name = dbus.service.BusName(WATCHER, bus)
        self.items = []
        self._on_event = on_event
        # Like GNOME's extension now and then: the first item is taken, then not shown.
        self._drop_next = drop_first
        # Like Plasma's watcher while its panel is not running: a host is reported, and
        # nobody reads the items.
        self._reader = reader

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names either its bus name or, with its sender's name, an object path.
        name = str(sender) if service.startswith("/") else str(service)
        path = str(service) if service.startswith("/") else "/StatusNotifierItem"
        if self._drop_next:
            self._drop_next = False
            self._on_event({"dropped": name})
            return
        self.items.append(name)
        self._on_event({"item": name})
        self.StatusNotifierItemRegistered(name)
        if self._reader:
            GLib.idle_add(self._read_item, name, path)

    def _read_item(self, name, path):
        """What a host does with a new item, without waiting on it: reads its interfaces (as
        the hosts built on Qt and on libdbusmenu do), its properties and its menu, as Xfce's
        and waybar's hosts were seen to do."""
        bus = self.bus_name.get_bus()
        item = bus.get_object(name, path, introspect=False)

        def failed(error):
            self._on_event({"host-error": error.get_dbus_name(), "message": str(error)})

        def read_menu(properties):
            menu = bus.get_object(name, properties["Menu"], introspect=False)
            menu.Introspect(dbus_interface=INTROSPECTABLE, reply_handler=lambda xml: None,
                            error_handler=failed)
            menu.GetAll(MENU_INTERFACE, dbus_interface=dbus.PROPERTIES_IFACE,
                        reply_handler=lambda values: None, error_handler=failed)

            def read_items(revision, layout):
                ids = dbus.Array([layout[0]] + [child[0] for child in layout[2]], signature="i")
                menu.GetGroupProperties(ids, dbus.Array([], signature="s"),
                                        dbus_interface=MENU_INTERFACE,
                                        reply_handler=lambda items: None, error_handler=failed)
                # What a host asks before it opens the menu.
                menu.AboutToShowGroup(dbus.Array([0], signature="i"),
                                      dbus_interface=MENU_INTERFACE,
                                      reply_handler=lambda *answer: self._on_event({"read": name}),
                                      error_handler=failed)

            menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU_INTERFACE,
                           reply_handler=read_items, error_handler=failed)

        item.Introspect(dbus_interface=INTROSPECTABLE, reply_handler=lambda xml: None,
                        error_handler=failed)
        item.GetAll(ITEM_INTERFACE, dbus_interface=dbus.PROPERTIES_IFACE,
                    reply_handler=read_menu, error_handler=failed)
        return False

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


def start(on_event=lambda event: None, drop_first=False, reader=True):
    """Both services on the session bus; the caller runs the GLib main loop."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    return bus, Watcher(bus, on_event, drop_first, reader), Notifications(bus, on_event)


class Desktop:
    """The services in a process of their own on the session bus of the run, as a test sees
    them: what they were sent, in order. Started and stopped at will, like a panel that comes
    late or restarts."""

    def __init__(self, folder):
        self.log = pathlib.Path(folder) / "desktop.log"
        self.process = None
        self.start()

    def start(self, drop_first=False, reader=True):
        """drop_first: the first item that registers is taken but not listed; reader: a host
        reads the items, else one is only said to be there."""
        self.log.write_text("")
        self.process = subprocess.Popen([sys.executable, __file__, str(self.log)] +
                                        (["--drop-first"] if drop_first else []) +
                                        ([] if reader else ["--no-reader"]))
        end = time.monotonic() + 10
        while not self.events():
            if time.monotonic() > end or self.process.poll() is not None:
                raise AssertionError("the fake desktop did not start")
            time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()

    def events(self):
        return [json.loads(line) for line in self.log.read_text().splitlines() if line]

    def dropped(self):
        return [event["dropped"] for event in self.events() if "dropped" in event]

    def items(self):
        """The bus names of the items registered since the services last started."""
        return [event["item"] for event in self.events() if "item" in event]

    def read(self, name):
        """Whether the host has read that item through, menu and all."""
        return {"read": name} in self.events()

    def host_errors(self):
        return [event for event in self.events() if "host-error" in event]


def main():
    with open(sys.argv[1], "a", buffering=1) as log:
        def record(event):
            log.write(json.dumps(event) + "\n")
        services = start(record, drop_first="--drop-first" in sys.argv[2:],
                         reader="--no-reader" not in sys.argv[2:])
        record({"ready": True})
        GLib.MainLoop().run()
        del services


if __name__ == "__main__":
    main()
