#!/usr/bin/python3
"""An XEmbed tray that starts after the program, on X11 without a session bus: the icon docks
into it, the window that stayed on screen at the first access (there was no tray) hides into it
then, and a double click on the docked icon brings the window back. Runs under
tests/desktop/run-desktop --tray none.
Usage: late_tray_test.py BIN_DIR"""
import subprocess
import sys
import unittest

import desktop_session
from desktop_session import is_mapped, is_painted, is_withdrawn, wait_until, window_id

BIN_DIR = None
WORLD_INDEX = "2"


class LateTrayTest(unittest.TestCase):
    def test_icon_docks_into_a_tray_that_starts_later(self):
        session = desktop_session.Session(BIN_DIR, "client",
                                          settings=["--auto-connect", WORLD_INDEX])
        self.addCleanup(session.close)
        window = wait_until(lambda: window_id(session.edition["caption"]), "the window")
        wait_until(lambda: session.server_saw("KeepAlive"), "the first keep-alive")
        self.assertTrue(is_mapped(window))

        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                                 "request", "--height", "24", "--SetPartialStrut", "false"],
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (tray.terminate(), tray.wait()))
        wait_until(lambda: is_withdrawn(window), "the window to hide into the late tray")

        # With the window hidden, the docked icon is the program's only window on screen.
        icon = wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--class", "^client$"], capture_output=True,
            text=True).stdout.split(), "the docked icon")[0]
        subprocess.run(["xdotool", "mousemove", "--window", icon, "8", "8", "click", "--repeat",
                        "2", "1"], check=True)
        wait_until(lambda: is_mapped(window) and is_painted(window), "the window restored")
        self.assertEqual(session.stderr(), "")


if __name__ == "__main__":
    BIN_DIR = sys.argv.pop(1)
    unittest.main()
