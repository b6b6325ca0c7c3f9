"""What the desktop tests share: the programs in a scratch directory against the access server,
and what the X server says of their windows."""
import os
import pathlib
import re
import subprocess
import tempfile
import time

LOGIN = "demo"
PASSWORD = "demo"
WAIT_SECONDS = 10

EDITIONS = {
    "client": {"caption": "Internet client", "tip": "Internet client",
               "desktop_id": "io.github.accessclient.client"},
    "marvo": {"caption": "Internet access", "tip": "Internet access",
              "desktop_id": "io.github.accessclient.marvo"},
}


def wait_until(check, what, seconds=WAIT_SECONDS, pump=lambda: None):
    """Polls check (pumping events between polls) until it gives a true value, which it returns."""
    end = time.monotonic() + seconds
    while True:
        pump()
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def stop(process):
    """Ends a process that still runs: SIGTERM, then SIGKILL if it outlasts the wait."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Session:
    """An access server and one edition of the program in a directory of their own."""

    def __init__(self, bin_dir, edition, environment=None, settings=()):
        self.bin = pathlib.Path(bin_dir).resolve()
        self.edition = EDITIONS[edition]
        self.directory = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.directory.name)
        self.server_log = self.path / "server.log"
        with open(self.server_log, "w") as log:
            self.server = subprocess.Popen(
                [self.bin / "access-server", "--account", f"{LOGIN}:{PASSWORD}", "--listen",
                 "127.0.0.1:0"], stdout=log, stderr=subprocess.STDOUT)
        address = wait_until(self._address, "the access server")
        subprocess.run([self.bin / "write-settings", "--edition", edition, "--dir", self.path,
                        "--login", LOGIN, "--password-file", "-", "--server", address,
                        *settings], input=PASSWORD + "\n", text=True, check=True)
        self.stderr_path = self.path / "program.err"
        with open(self.stderr_path, "w") as stderr:
            self.program = subprocess.Popen(
                [self.bin / edition], cwd=self.path, env={**os.environ, **(environment or {})},
                stdout=subprocess.DEVNULL, stderr=stderr)

    def _address(self):
        match = re.search(r"^listening on (\S+)", self.server_log.read_text(), re.M)
        return match and match.group(1)

    def server_saw(self, packet):
        """How many datagrams of that kind reached the server."""
        return len(re.findall(rf"^in {packet} ", self.server_log.read_text(), re.M))

    def stderr(self):
        return self.stderr_path.read_text()

    def close(self):
        for process in (self.program, self.server):
            stop(process)
        self.directory.cleanup()


def window_id(caption):
    """The X window with exactly this name, mapped or not; None while there is none."""
    found = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(caption)}$"],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def is_mapped(window):
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "Map State: IsViewable" in info


def position(window):
    """Where the window's contents sit on the screen, as the X server says."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return tuple(int(n) for n in re.findall(r"Absolute upper-left [XY]:\s+(-?\d+)", info))


def is_withdrawn(window):
    """Unmapped, and no window manager keeps it as a normal or iconic window."""
    state = subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True,
                           text=True).stdout
    return not is_mapped(window) and ("Normal" not in state and "Iconic" not in state)


def is_painted(window):
    """Whether the window shows anything but black: a window mapped before it painted is black."""
    dump = subprocess.run(["import", "-window", window, "-depth", "8", "-resize", "16x16!",
                           "txt:-"], capture_output=True, text=True).stdout
    return any(pixel != "#000000" for pixel in re.findall(r"#[0-9A-F]{6}", dump))


def minimise(window):
    subprocess.run(["xdotool", "windowminimize", window], check=True)


def window_manager_runs():
    check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                           text=True).stdout
    return "window id" in check
