#!/usr/bin/python3
"""The tray inside a real desktop panel: Xfce's xfce4-panel, whose notification area hosts
StatusNotifierItems and draws their menus through libdbusmenu, as most panels do. The panel
starts after the program; a right click on the icon opens the panel's own menu, whose entries
are chosen with the keyboard as a user would, and the access server's log and the X server tell
what came of it. Runs under tests/desktop/run-desktop --tray sni, which gives it a private
session bus and no other tray.
Usage: xfce_panel_test.py BIN_DIR"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbus

import desktop_session
from desktop_session import is_mapped, is_painted, is_withdrawn, position, wait_until, window_id
from fake_desktop import WATCHER

BIN_DIR = None
PANEL_CONFIG = pathlib.Path(__file__).with_name("xfce4-panel.xml")
# The notification area is the panel's only plugin: the first icon sits in its first square.
ICON_CENTRE = ("13", "13")
PANEL_HEIGHT = 27


def icon_drawn():
    """Whether the panel draws an icon in its first square, not just its own background."""
    dump = subprocess.run(["import", "-window", "root", "-crop", "20x20+3+3", "-depth", "8",
                           "txt:-"], capture_output=True, text=True).stdout
    return len(set(re.findall(r"#[0-9A-F]{6}", dump))) > 1


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def open_menu():
    """Opens the icon's menu with the right button; the panel draws it below itself."""
    xdotool("mousemove", *ICON_CENTRE, "click", "3")
    wait_until(menu_shown, "the panel's menu")


def menu_shown():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "wrapper-2.0"],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True).stdout
        values = dict(line.split("=") for line in geometry.split())
        if int(values["Y"]) >= PANEL_HEIGHT:
            return True
    return False


def choose(position):
    """The entry at that place (separators do not count), with the keyboard."""
    open_menu()
    xdotool("key", *["Down"] * position, "Return")


class XfcePanelTest(unittest.TestCase):
    def setUp(self):
        self.bus = dbus.SessionBus()
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)

    def start_panel(self):
        config = self.folder / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml"
        config.mkdir(parents=True)
        shutil.copy(PANEL_CONFIG, config / "xfce4-panel.xml")
        # The panel's settings service is started by the bus, with the bus's environment.
        environment = {"XDG_CONFIG_HOME": str(self.folder / "config")}
        self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").\
            UpdateActivationEnvironment(environment, dbus_interface="org.freedesktop.DBus")
        with open(self.folder / "panel.log", "w") as log:
            panel = subprocess.Popen(["xfce4-panel"], env={**os.environ, **environment},
                                     stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: (panel.terminate(), panel.wait()))
        wait_until(lambda: WATCHER in self.bus.list_names(), "the panel's watcher")
        return self.bus.get_object(WATCHER, "/StatusNotifierWatcher")

    def test_menu_and_activation_in_a_late_panel(self):
        session = desktop_session.Session(BIN_DIR, "client")
        self.addCleanup(session.close)
        window = wait_until(lambda: window_id(session.edition["caption"]), "the window")
        wait_until(lambda: is_mapped(window), "the window on screen")

        watcher = self.start_panel()

        def items():
            return watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                               dbus_interface=dbus.PROPERTIES_IFACE)
        wait_until(items, "the item in the panel")
        wait_until(icon_drawn, "the icon in the panel")

        # Where the user puts the window it comes back to from the panel.
        shown_at = position(window)
        xdotool("windowmove", window, "40", "300")
        placed = wait_until(lambda: position(window) != shown_at and position(window),
                            "the window moved")

        # "Подключиться" logs in in the last direction; the window hides at the first access.
        choose(1)
        wait_until(lambda: session.server_saw("AccessRequest"), "the login from the menu")
        wait_until(lambda: is_withdrawn(window), "the window to hide into the panel")

        # A click on the icon is the host's activation: the window comes back.
        xdotool("mousemove", *ICON_CENTRE, "click", "1")
        wait_until(lambda: is_mapped(window) and is_painted(window), "the window restored")
        self.assertEqual(position(window), placed)

        # "Выход", after "Отключиться" and "Развернуть": logged out, ended, gone from the panel.
        choose(3)
        self.assertEqual(session.program.wait(desktop_session.WAIT_SECONDS), 0)
        self.assertEqual(session.server_saw("Logout"), 1)
        wait_until(lambda: not items(), "the item to leave the panel")
        self.assertEqual(session.stderr(), "")


if __name__ == "__main__":
    BIN_DIR = sys.argv.pop(1)
    unittest.main()
