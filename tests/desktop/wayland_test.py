#!/usr/bin/python3
"""The program in a Wayland session: it starts, logs in at start, hides into the tray of a
StatusNotifierItem host, comes back at the host's activation and logs out on SIGTERM, and says
nothing on standard error meanwhile; without a host its window stays. Runs under
tests/desktop/run-wayland.
Usage: wayland_test.py BIN_DIR"""
import signal
import subprocess
import sys
import tempfile
import unittest

import dbus

import desktop_session
from desktop_session import wait_until
from fake_desktop import ITEM_INTERFACE, Desktop

BIN_DIR = None
WORLD_INDEX = "2"


def shown_by_compositor(caption):
    """Whether the compositor has a view of a top-level window with that caption."""
    scene = subprocess.run(["timeout", "2", "weston-debug", "scene-graph"], capture_output=True,
                           text=True).stdout
    return f"top-level window '{caption}'" in scene


class WaylandTest(unittest.TestCase):
    def test_session(self):
        bus = dbus.SessionBus()
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        desktop = Desktop(folder.name)
        self.addCleanup(desktop.stop)
        for edition in ("client", "marvo"):
            with self.subTest(edition=edition):
                registered = len(desktop.items())
                session = desktop_session.Session(BIN_DIR, edition,
                                                  settings=["--auto-connect", WORLD_INDEX])
                self.addCleanup(session.close)
                caption = session.edition["caption"]
                service = wait_until(lambda: desktop.items()[registered:],
                                     "the item's registration")[0]
                wait_until(lambda: session.server_saw("AccessRequest"), "the login")
                wait_until(lambda: not shown_by_compositor(caption), "the window to hide")

                item = bus.get_object(service, "/StatusNotifierItem")
                item.Activate(0, 0, dbus_interface=ITEM_INTERFACE)
                wait_until(lambda: shown_by_compositor(caption), "the window restored")

                session.program.send_signal(signal.SIGTERM)
                self.assertEqual(session.program.wait(desktop_session.WAIT_SECONDS), 0)
                self.assertEqual(session.server_saw("Logout"), 1)
                self.assertEqual(session.stderr(), "")


    def test_without_a_tray(self):
        # No host: the window stays at the first access, and Qt says nothing about trays.
        session = desktop_session.Session(BIN_DIR, "client",
                                          settings=["--auto-connect", WORLD_INDEX])
        self.addCleanup(session.close)
        wait_until(lambda: session.server_saw("KeepAlive"), "the first keep-alive")
        self.assertTrue(shown_by_compositor(session.edition["caption"]))
        session.program.send_signal(signal.SIGTERM)
        self.assertEqual(session.program.wait(desktop_session.WAIT_SECONDS), 0)
        self.assertEqual(session.stderr(), "")


if __name__ == "__main__":
    BIN_DIR = sys.argv.pop(1)
    unittest.main()
