#!/usr/bin/python3
"""The README's waybar modules in a real waybar, in a headless sway: before any session, while
access-session holds one and after it ended, what the bar shows follows, without the watchers
being started again; and a watcher ends with its bar. What the bar shows is read off the
compositor's screenshots: the plain module's text grows with the figures, and the JSON module's
colour follows its state class.
Usage: status_bar_test.py BIN_DIR README"""
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from desktop_session import LOGIN, PASSWORD, WAIT_SECONDS, stop, wait_until

BIN_DIR = None
README = None

# sway refuses to run as root: as root, the desktop and the programs run as nobody.
NOBODY = 65534
WIDTH = 1000
BAR_HEIGHT = 30
# The bar's background and the JSON module's colours by state class.
STYLE = """
* { font-family: "DejaVu Sans"; font-size: 13px; }
window#waybar { background: #000000; color: #ffffff; }
#custom-json.access-granted { color: #00ff00; }
#custom-json.none { color: #ff0000; }
"""
# Where each module is drawn: the plain one on the left, the JSON one on the right.
PLAIN_COLUMNS = range(0, WIDTH - 200)
JSON_COLUMNS = range(WIDTH - 200, WIDTH)


def readme_modules(readme):
    """The waybar modules the README shows, in its order."""
    blocks = re.findall(r"```json\n(\"custom/access\": \{.*?\n\})\n```", readme, re.S)
    return [json.loads("{" + block + "}")["custom/access"] for block in blocks]


class Screen:
    """The bar as the compositor shows it: a screenshot's pixels."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        self.width = int(header.group(1))
        self.pixels = ppm[header.end():]

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])

    def drawn_columns(self, columns):
        """The columns in which something is drawn on the black bar."""
        return [x for x in columns
                if any(self.pixel(x, y) != (0, 0, 0) for y in range(BAR_HEIGHT))]

    def counts(self, columns, colour):
        """How many pixels are mostly that colour, an index into (red, green, blue)."""
        return sum(1 for x in columns for y in range(BAR_HEIGHT)
                   if self._mostly(self.pixel(x, y), colour))

    @staticmethod
    def _mostly(pixel, colour):
        return pixel[colour] > 128 and all(pixel[c] < 64 for c in range(3) if c != colour)


class StatusBarTest(unittest.TestCase):
    def setUp(self):
        self.bin = pathlib.Path(BIN_DIR).resolve()
        for tool in ("sway", "waybar", "grim", "jq"):
            self.assertIsNotNone(shutil.which(tool), f"{tool} is missing: scripts/install-deps")
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.path = pathlib.Path(scratch.name)
        self.user = NOBODY if os.geteuid() == 0 else os.geteuid()
        self.runtime = self.path / "runtime"
        self.folder = self.path / "home" / "access-client"
        for made in (self.runtime, self.path / "home"):
            made.mkdir(mode=0o700)
        os.chmod(self.path, 0o755)
        for owned in (self.path, self.runtime, self.path / "home"):
            os.chown(owned, self.user, self.user)
        self.environment = {"PATH": os.environ["PATH"], "HOME": str(self.path / "home"),
                            "XDG_RUNTIME_DIR": str(self.runtime)}
        self.server_log = self.path / "server.log"
        with open(self.server_log, "w") as log:
            self.start([self.bin / "access-server", "--account", f"{LOGIN}:{PASSWORD}",
                        "--listen", "127.0.0.1:0", "--balance", "152500"], stdout=log)
        address = wait_until(self.server_address, "the access server")
        self.run_as_user([self.bin / "write-settings", "--dir", self.folder, "--login", LOGIN,
                          "--password-file", "-", "--server", address, "--direction", "world"],
                         input=PASSWORD + "\n")

    def start(self, command, as_user=False, environment=None, **options):
        user = {"user": self.user, "group": self.user, "extra_groups": []} if as_user else {}
        process = subprocess.Popen(command, env={**self.environment, **(environment or {})},
                                   **user, **options)
        self.addCleanup(stop, process)
        return process

    def run_as_user(self, command, **options):
        return subprocess.run(command, env=self.environment, user=self.user, group=self.user,
                              extra_groups=[], text=True, check=True, **options)

    def server_address(self):
        match = re.search(r"^listening on (\S+)", self.server_log.read_text(), re.M)
        return match and match.group(1)

    def start_desktop(self):
        config = self.path / "sway.conf"
        config.write_text(f"output HEADLESS-1 resolution {WIDTH}x200\n")
        with open(self.path / "sway.log", "w") as log:
            self.start(["sway", "-c", config], as_user=True, stdout=log, stderr=log,
                       environment={"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                                    "WLR_RENDERER": "pixman"})
        socket = wait_until(lambda: next(self.runtime.glob("wayland-*[0-9]"), None),
                            "sway's socket")
        self.environment["WAYLAND_DISPLAY"] = socket.name

    def start_bar(self, plain, json_module=None):
        """A waybar with the plain module on the left and the JSON one, if any, on the right,
        their commands pointed at the build and the test's folder."""
        modules = {"custom/plain": dict(plain)}
        if json_module:
            modules["custom/json"] = dict(json_module)
        for module in modules.values():
            module["exec"] = module["exec"].replace("~/.config/access-client", str(self.folder))
            module["exec"] = re.sub(r"^access-session", str(self.bin / "access-session"),
                                    module["exec"])
        config = {"layer": "top", "position": "top", "height": BAR_HEIGHT,
                  "modules-left": ["custom/plain"], "modules-right": list(modules)[1:],
                  **modules}
        (self.path / "waybar.json").write_text(json.dumps(config))
        (self.path / "waybar.css").write_text(STYLE)
        with open(self.path / "waybar.log", "a") as log:
            bar = self.start(
                ["waybar", "-c", self.path / "waybar.json", "-s", self.path / "waybar.css"],
                as_user=True, stdout=log, stderr=log, start_new_session=True)
        # What the bar leaves behind: waybar lets every module inherit the others' pipes and
        # an ignored SIGPIPE, so jq, and the watchers whose pipes it holds, never learn that
        # the bar has gone.
        self.addCleanup(subprocess.run, ["pkill", "-s", str(bar.pid)])
        return bar

    def screen(self):
        shot = subprocess.run(["grim", "-g", f"0,0 {WIDTH}x{BAR_HEIGHT}", "-t", "ppm", "-"],
                              env=self.environment, user=self.user, group=self.user,
                              extra_groups=[], capture_output=True)
        return Screen(shot.stdout) if shot.returncode == 0 and shot.stdout else None

    def bar_shows(self, colour, longer_than=0, shorter_than=WIDTH):
        """The bar once the JSON module is drawn in that colour and the plain text's width is in
        the range; its width then."""
        def shown():
            screen = self.screen()
            if screen is None or screen.counts(JSON_COLUMNS, colour) == 0:
                return None
            drawn = screen.drawn_columns(PLAIN_COLUMNS)
            width = drawn[-1] - drawn[0] if drawn else 0
            return width if longer_than < width < shorter_than else None
        return wait_until(shown, f"the bar in colour {colour}")

    def sessions(self):
        """The user's access-session processes: the watchers, and a holder while one runs."""
        found = subprocess.run(["pgrep", "-u", str(self.user), "-x", "access-session"],
                               capture_output=True, text=True).stdout
        return sorted(found.split())

    @staticmethod
    def runs(pid):
        """Whether the process is there and not a zombie that nobody reaps."""
        try:
            stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
        except FileNotFoundError:
            return False
        return stat.rsplit(")", 1)[1].split()[0] != "Z"

    def test_the_readme_modules_follow_the_session(self):
        plain, json_module = readme_modules(pathlib.Path(README).read_text())
        self.start_desktop()
        self.start_bar(plain, json_module)
        red, green = 0, 1
        no_session = self.bar_shows(red)
        watchers = wait_until(lambda: len(self.sessions()) == 2 and self.sessions(),
                              "both watchers")

        holder = self.start([self.bin / "access-session", "--dir", self.folder], as_user=True,
                            stdout=subprocess.DEVNULL)
        wait_until(lambda: "out StatsReply" in self.server_log.read_text(), "the statistics")
        self.bar_shows(green, longer_than=no_session)

        holder.send_signal(signal.SIGTERM)
        self.assertEqual(holder.wait(WAIT_SECONDS), 0)
        self.bar_shows(red, longer_than=no_session - 1, shorter_than=no_session + 1)
        self.assertEqual(self.sessions(), watchers)

    def test_a_watcher_ends_with_its_bar(self):
        plain, _ = readme_modules(pathlib.Path(README).read_text())
        self.start_desktop()
        bar = self.start_bar(plain)
        watcher = wait_until(self.sessions, "the watcher")
        bar.terminate()
        bar.wait(WAIT_SECONDS)
        wait_until(lambda: not self.runs(watcher[0]), "the watcher to end with the bar")


if __name__ == "__main__":
    BIN_DIR, README = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
