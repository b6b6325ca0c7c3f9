#!/usr/bin/python3
"""The tray on a StatusNotifierItem host, as KDE Plasma, GNOME with AppIndicator and most
Wayland panels have it: the program registers with the host's watcher, shows its caption, its
icons at every size and the menu of its face over D-Bus, and each menu item and the host's
activation do what they do in an XEmbed tray. Runs under tests/desktop/run-desktop --tray sni.
Usage: status_notifier_test.py BIN_DIR"""
import sys
import unittest

import dbus
from gi.repository import GLib

import desktop_session
import fake_desktop
from desktop_session import is_mapped, is_painted, is_withdrawn, wait_until, window_id

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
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


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class StatusNotifierTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus, cls.watcher, cls.notifications = fake_desktop.start()

    def run_edition(self, edition):
        registered = len(self.watcher.items)
        session = desktop_session.Session(BIN_DIR, edition)
        self.addCleanup(session.close)
        caption = session.edition["caption"]
        service = wait_until(lambda: self.watcher.items[registered:],
                             "the item's registration", pump=pump)[0]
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
            _, layout = menu.GetLayout(0, -1, [], dbus_interface=MENU_INTERFACE)
            return ["-" if child[1].get("type") == "separator" else str(child[1]["label"])
                    for child in layout[2]]

        def choose(label):
            menu.Event(COMMANDS[label], "clicked", dbus.String("", variant_level=1),
                       dbus.UInt32(0), dbus_interface=MENU_INTERFACE)

        def face_is(face):
            return lambda: labels() == MENUS[edition][face]

        window = wait_until(lambda: window_id(caption), "the window")
        wait_until(lambda: is_mapped(window), "the window on screen")
        self.assertEqual(labels(), MENUS[edition]["not connected"])

        # Connecting from the host's menu logs in and hides the window at the first access.
        choose(MENUS[edition]["not connected"][0 if edition == "client" else 2])
        wait_until(face_is("connected"), "the connected menu", pump=pump)
        self.assertEqual(session.server_saw("KeyRequest"), 1)
        wait_until(lambda: is_withdrawn(window), "the window to leave the screen")

        # The host's activation brings it back, painted.
        item.Activate(0, 0, dbus_interface=ITEM_INTERFACE)
        wait_until(lambda: is_mapped(window) and is_painted(window), "the window restored")

        # Disconnecting from the menu logs out; the menu turns back.
        choose(MENUS[edition]["connected"][0 if edition == "client" else 2])
        wait_until(face_is("not connected"), "the menu without access", pump=pump)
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
        self.assertNotIn("QDBus", session.stderr())

    def test_current_edition(self):
        self.run_edition("client")

    def test_legacy_edition(self):
        self.run_edition("marvo")


if __name__ == "__main__":
    BIN_DIR = sys.argv.pop(1)
    unittest.main()
