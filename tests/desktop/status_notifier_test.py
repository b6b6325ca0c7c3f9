#!/usr/bin/python3
"""The tray on a StatusNotifierItem host, as KDE Plasma, GNOME with AppIndicator, Xfce and most
Wayland panels have it: the program registers with the host's watcher, shows its caption, its
icons at every size and the menu of its face over D-Bus, and each menu item and the host's
activation do what they do in an XEmbed tray, through the calls each kind of host makes. A
panel that starts after the program, or leaves and comes back, is followed. Runs under
tests/desktop/run-desktop --tray sni.
Usage: status_notifier_test.py BIN_DIR"""
import sys
import tempfile
import time
import unittest

import dbus

import desktop_session
from desktop_session import is_mapped, is_painted, is_withdrawn, wait_until, window_id
from fake_desktop import ITEM_INTERFACE, MENU_INTERFACE, Desktop
# The sizes a tray draws; larger ones come from the installed theme.
ICON_SIZES = {16, 22, 24, 32, 48, 64}

# The menus of both faces, separators as "-".
MENUS = {
    "client": {"not connected": ["Подключиться", "-", "Развернуть", "Выход"],
               "connected": ["Отключиться", "-", "Развернуть", "Выход"]},
    "marvo": {"not connected": ["Exit", "Restore", "Connect"],
              "connected": ["Exit", "Restore", "Disconnect"]},
}
COMMANDS = {"Подключиться": 32773, "Развернуть": 32772, "Выход": 32771, "Отключиться": 32776,
            "Connect": 32773, "Restore": 32772, "Exit": 32771, "Disconnect": 32776}

BIN_DIR = None
WORLD_INDEX = "2"
# Longer than the tick on which the window would hide at the first access.
TICK_SECONDS = 1.5


def menu_labels(menu):
    _, layout = menu.GetLayout(0, -1, [], dbus_interface=MENU_INTERFACE)
    return ["-" if child[1].get("type") == "separator" else str(child[1]["label"])
            for child in layout[2]]


def click_events(*ids):
    return dbus.Array([(dbus.Int32(i), "clicked", dbus.String("", variant_level=1),
                        dbus.UInt32(0)) for i in ids], signature="(isvu)")


class StatusNotifierTest(unittest.TestCase):
    def setUp(self):
        self.bus = dbus.SessionBus()
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.desktop = Desktop(folder.name)
        self.addCleanup(self.desktop.stop)

    def registered_item(self, seen=0):
        """The bus name of the item registered after the first seen ones, once the host has
        read it through."""
        service = wait_until(lambda: self.desktop.items()[seen:], "the item's registration")[0]
        wait_until(lambda: self.desktop.read(service), "the host to read the item")
        self.assertEqual(self.desktop.host_errors(), [])
        return service

    def run_edition(self, edition):
        session = desktop_session.Session(BIN_DIR, edition)
        self.addCleanup(session.close)
        caption = session.edition["caption"]
        service = self.registered_item()
        item = self.bus.get_object(service, "/StatusNotifierItem")
        properties = item.GetAll(ITEM_INTERFACE, dbus_interface=dbus.PROPERTIES_IFACE)
        self.assertEqual(properties["Title"], caption)
        self.assertEqual(properties["Id"], session.edition["desktop_id"])
        self.assertEqual(properties["ToolTip"][2], session.edition["tip"])
        self.assertEqual(properties["Status"], "Active")
        images = properties["IconPixmap"]
        self.assertEqual({int(width) for width, _, _ in images}, ICON_SIZES)
        for width, height, pixels in images:
            self.assertEqual(len(pixels), width * height * 4)
        menu = self.bus.get_object(service, properties["Menu"])

        def labels():
            return menu_labels(menu)

        # Plasma's host sends Event, those built on libdbusmenu (Xfce, waybar) EventGroup.
        def choose(label, call="EventGroup"):
            if call == "Event":
                menu.Event(COMMANDS[label], "clicked", dbus.String("", variant_level=1),
                           dbus.UInt32(0), dbus_interface=MENU_INTERFACE)
            else:
                self.assertEqual(menu.EventGroup(click_events(COMMANDS[label]),
                                                 dbus_interface=MENU_INTERFACE), [])

        def face_is(face):
            return lambda: labels() == MENUS[edition][face]

        def item_ids():
            _, layout = menu.GetLayout(0, -1, [], dbus_interface=MENU_INTERFACE)
            return {int(child[0]) for child in layout[2]}

        window = wait_until(lambda: window_id(caption), "the window")
        wait_until(lambda: is_mapped(window), "the window on screen")
        self.assertEqual(labels(), MENUS[edition]["not connected"])

        not_connected_ids = item_ids()

        # Any process on the bus may call; every call is answered, the unknown with an error.
        some_id = min(not_connected_ids)
        self.assertIn(menu.GetProperty(some_id, "enabled", dbus_interface=MENU_INTERFACE),
                      (True, False))
        with self.assertRaises(dbus.DBusException) as unknown_property:
            menu.GetProperty(some_id, "no-such-property", dbus_interface=MENU_INTERFACE)
        self.assertEqual(unknown_property.exception.get_dbus_name(),
                         "org.freedesktop.DBus.Error.InvalidArgs")
        # A call of about a megabyte gets the same answer as the host's own.
        many_ids = dbus.Array(sorted(not_connected_ids) + list(range(40000, 240000)),
                              signature="i")
        many_names = dbus.Array(["visible"] + [f"name-{n}" for n in range(10000)],
                                signature="s")
        answer = menu.GetGroupProperties(many_ids, many_names, dbus_interface=MENU_INTERFACE)
        self.assertEqual({int(i) for i, _ in answer}, not_connected_ids)
        self.assertTrue(all(set(properties) == {"visible"} for _, properties in answer))

        # An id the menu lacks is answered as such and does nothing.
        unknown = max(not_connected_ids) + 1
        self.assertEqual(menu.EventGroup(click_events(COMMANDS["Развернуть"], unknown),
                                         dbus_interface=MENU_INTERFACE)[-1:], [unknown])
        with self.assertRaises(dbus.DBusException):
            menu.EventGroup(click_events(unknown), dbus_interface=MENU_INTERFACE)
        wait_until(lambda: session.program.poll() is None, "the program to keep running")

        # Connecting from the host's menu logs in and hides the window at the first access.
        choose(MENUS[edition]["not connected"][0 if edition == "client" else 2], "Event")
        wait_until(face_is("connected"), "the connected menu")
        self.assertEqual(session.server_saw("KeyRequest"), 1)
        # Read again, as hosts do at NewIcon, the icon is the connected one.
        self.assertNotEqual(item.Get(ITEM_INTERFACE, "IconPixmap",
                                     dbus_interface=dbus.PROPERTIES_IFACE), images)
        wait_until(lambda: is_withdrawn(window), "the window to leave the screen")
        # No two entries of the two faces share an id: hosts keep their items by id.
        self.assertEqual(not_connected_ids & item_ids(), set())

        # The host's activation, after the token GNOME's and Plasma's hosts hand over first,
        # brings it back, painted.
        item.ProvideXdgActivationToken("token", dbus_interface=ITEM_INTERFACE)
        item.Activate(0, 0, dbus_interface=ITEM_INTERFACE)
        wait_until(lambda: is_mapped(window) and is_painted(window), "the window restored")

        # Disconnecting from the menu logs out; the menu turns back.
        choose(MENUS[edition]["connected"][0 if edition == "client" else 2])
        wait_until(face_is("not connected"), "the menu without access")
        self.assertEqual(session.server_saw("Logout"), 1)

        # Minimised, the window leaves the screen; the menu's restore brings it back. Only a
        # window manager minimises.
        if desktop_session.window_manager_runs():
            desktop_session.minimise(window)
            wait_until(lambda: is_withdrawn(window), "the minimised window to leave the screen")
            choose("Развернуть" if edition == "client" else "Restore")
            wait_until(lambda: is_mapped(window) and is_painted(window), "the window restored")

        # Exit ends the program cleanly and takes the item off the bus.
        choose("Выход" if edition == "client" else "Exit")
        self.assertEqual(session.program.wait(desktop_session.WAIT_SECONDS), 0)
        wait_until(lambda: service not in self.bus.list_names(), "the item to leave the bus")
        self.assertEqual(session.stderr(), "")

    def test_current_edition(self):
        self.run_edition("client")

    def test_legacy_edition(self):
        self.run_edition("marvo")

    def test_panel_that_comes_late_and_goes(self):
        # A login before any panel: the window stays, as nothing could bring it back.
        self.desktop.stop()
        session = desktop_session.Session(BIN_DIR, "client",
                                          settings=["--auto-connect", WORLD_INDEX])
        self.addCleanup(session.close)
        window = wait_until(lambda: window_id(session.edition["caption"]), "the window")
        wait_until(lambda: session.server_saw("AccessRequest"), "the login")
        wait_until(lambda: session.server_saw("KeepAlive"), "the first keep-alive")
        self.assertTrue(is_mapped(window))

        # The panel starts: it gets the item, and the window hides into it.
        self.desktop.start()
        self.registered_item()
        wait_until(lambda: is_withdrawn(window), "the window to hide into the late panel")

        # The panel leaves: the hidden window comes back; it returns: so does the item, even
        # when the panel drops it at first, as GNOME's extension now and then does.
        self.desktop.stop()
        wait_until(lambda: is_mapped(window) and is_painted(window), "the window back")
        self.desktop.start(drop_first=True)
        self.registered_item()
        self.assertEqual(len(self.desktop.dropped()), 1)
        self.assertEqual(session.stderr(), "")


    def test_a_host_that_reads_nothing_shows_nothing(self):
        # Plasma's watcher says there is a host while the panel is not running: until a host
        # reads the item, the window stays.
        self.desktop.stop()
        self.desktop.start(reader=False)
        session = desktop_session.Session(BIN_DIR, "client",
                                          settings=["--auto-connect", WORLD_INDEX])
        self.addCleanup(session.close)
        window = wait_until(lambda: window_id(session.edition["caption"]), "the window")
        wait_until(self.desktop.items, "the item's registration")
        wait_until(lambda: session.server_saw("KeepAlive"), "the first keep-alive")
        time.sleep(TICK_SECONDS)
        self.assertTrue(is_mapped(window))


if __name__ == "__main__":
    BIN_DIR = sys.argv.pop(1)
    unittest.main()
