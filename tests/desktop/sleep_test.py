#!/usr/bin/python3
"""Sleep and wake-up, for client, marvo and access-session alike: while access is granted the
program holds a delay inhibitor of the login manager; told that the machine is about to sleep,
it logs out before it lets the sleep go ahead; told that the machine woke, it logs in again at
once and takes the inhibitor again. Sleep signals that another connection forges are ignored. Without a system bus it logs in all the same. The login
manager is fake_logind.py on a private system bus, the operator's server is access-server.
Usage: sleep_test.py BIN_DIR"""
import contextlib
import os
import pathlib
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from desktop_session import LOGIN, PASSWORD, WAIT_SECONDS, wait_until

HERE = pathlib.Path(__file__).resolve().parent
BIN_DIR = None

# The write-settings options of each program's folder; every one logs in at start.
PROGRAMS = {
    "client": ["--direction", "world"],
    "marvo": ["--edition", "marvo", "--connect-at-start"],
    "access-session": ["--direction", "world"],
}
# A login after the wake-up comes at once, not at the next retry of a lost connection.
AT_ONCE_SECONDS = 5
# The fake lets a sleep wait 5 seconds at most; then it reports a timeout.
SLEEP_SECONDS = 8
# Long enough for a forged signal to have been taken, were it taken.
FORGED_SETTLE_SECONDS = 1.0
# The Logout datagram is queued at the server before the inhibitor closes; the server only
# needs a moment to log it.
LOGGED_SECONDS = 0.5

# A bus of our own in the system bus's role: anyone may own and call anything.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Log:
    """A file a process writes its lines to."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        return self.path.read_text(errors="replace").splitlines()

    def count(self, pattern):
        return sum(1 for line in self.lines() if re.match(pattern, line))


def stop(process):
    """Ends the process group of process (SIGTERM, then SIGKILL); the leader's exit status."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, sig)
        try:
            return process.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            pass
    return process.wait()


class World:
    """In a scratch folder: a private system bus with the fake login manager (or no bus at
    all), an access server, and the program, whose cln.ini logs in at start against it. Each
    process leads a group of its own; all end with the with-block."""

    def __init__(self, program, system_bus=True, logind=True):
        self.name = program
        self.system_bus = system_bus
        self.with_logind = logind
        self._stack = contextlib.ExitStack()
        self._logs = {}

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exception):
        self._stack.close()

    def _start(self):
        bin_dir = pathlib.Path(BIN_DIR).resolve()
        self.dir = pathlib.Path(self._stack.enter_context(tempfile.TemporaryDirectory()))
        runtime = self.dir / "runtime"
        runtime.mkdir(mode=0o700)
        system_address = f"unix:path={self.dir}/no-system-bus"
        if self.system_bus:
            socket = self.dir / "system_bus_socket"
            config = self.dir / "system-bus.conf"
            config.write_text(BUS_CONFIG.format(socket=socket))
            _, bus = self._spawn("bus", ["dbus-daemon", "--config-file", config, "--nofork",
                                         "--print-address"])
            system_address = self.wait(lambda: bus.lines()[:1], "the system bus")[0]
        if self.system_bus and self.with_logind:
            self.logind_process, self.logind = self._spawn(
                "logind", [sys.executable, HERE / "fake_logind.py", "--address", system_address],
                stdin=subprocess.PIPE)
            self.wait(lambda: "ready" in self.logind.lines(), "the login manager")

        _, self.server = self._spawn("server", [bin_dir / "access-server", "--account",
                                                f"{LOGIN}:{PASSWORD}", "--listen", "127.0.0.1:0"])
        listening = self.wait(lambda: re.search(r"^listening on (\S+)",
                                                self.server.path.read_text(), re.M),
                              "the access server")
        subprocess.run([bin_dir / "write-settings", "--dir", self.dir, "--login", LOGIN,
                        "--password-file", "-", "--server", listening.group(1),
                        *PROGRAMS[self.name]],
                       input=PASSWORD + "\n", text=True, check=True, timeout=WAIT_SECONDS)
        self.program, self.output = self._spawn(self.name, [bin_dir / self.name], env={
            **os.environ,
            "QT_QPA_PLATFORM": "offscreen",
            # The windows trace their face and the sleep news to the standard error.
            "QT_LOGGING_RULES": "access.ui.debug=true",
            "XDG_RUNTIME_DIR": str(runtime),
            # No session bus: Qt neither finds one nor starts one that would outlive the test.
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.dir}/no-session-bus",
            "DBUS_SYSTEM_BUS_ADDRESS": system_address,
        })

    def _spawn(self, name, command, stdin=None, env=None):
        """The process and the log of its standard output; standard error goes to NAME.err."""
        out, err = self.dir / f"{name}.out", self.dir / f"{name}.err"
        with open(out, "w") as stdout, open(err, "w") as stderr:
            process = subprocess.Popen(command, cwd=self.dir, stdin=stdin, stdout=stdout,
                                       stderr=stderr, env=env, text=True,
                                       start_new_session=True)
        if stdin == subprocess.PIPE:
            self._stack.callback(process.stdin.close)
        self._stack.callback(stop, process)
        self._logs[name] = process, out, err
        return process, Log(out)

    def trace(self):
        """The program's standard error: the windows' trace."""
        return Log(self.dir / f"{self.name}.err")

    def command(self, word):
        try:
            self.logind_process.stdin.write(word + "\n")
            self.logind_process.stdin.flush()
        except BrokenPipeError:
            raise AssertionError(f"the login manager has ended\n{self.report()}") from None

    def wait(self, check, what, seconds=WAIT_SECONDS):
        try:
            return wait_until(check, what, seconds)
        except AssertionError as error:
            raise AssertionError(f"{self.name}: {error}\n{self.report()}") from None

    def report(self):
        """What every process printed, and how those that ended did."""
        parts = []
        for name, (process, out, err) in self._logs.items():
            ended = process.poll()
            state = "running" if ended is None else f"ended with status {ended}"
            parts.append(f"--- {name} ({state}) stdout:\n{out.read_text(errors='replace')}"
                         f"--- {name} stderr:\n{err.read_text(errors='replace')}")
        return "".join(parts)


class SleepTest(unittest.TestCase):
    def test_logs_out_before_sleep_and_in_after_wake(self):
        for program in PROGRAMS:
            with self.subTest(program=program), World(program) as world:
                self.sleep_and_wake(world)

    def sleep_and_wake(self, world):
        server, logind = world.server, world.logind
        inhibit = rf"inhibit sleep {re.escape(world.name)} delay$"
        world.wait(lambda: server.count(r"in AccessRequest "), "access granted")
        world.wait(lambda: logind.count(inhibit), f"the inhibitor ({inhibit!r})")
        keys = server.count(r"in KeyRequest ")
        grants = server.count(r"in AccessRequest ")
        inhibitors = logind.count(inhibit)

        # Sleep signals from anyone but the login manager, or sent to this program alone, are
        # not the login manager's: the session stays.
        world.command("forge")
        world.wait(lambda: "forged" in logind.lines(), "the forged signals")
        time.sleep(FORGED_SETTLE_SECONDS)
        self.assertEqual((server.count(r"in Logout "), server.count(r"in KeyRequest ")),
                         (0, keys), f"{world.name} took a forged signal\n{world.report()}")

        world.command("sleep")
        verdict = world.wait(lambda: [line for line in logind.lines() if
                                      line.startswith("sleeping ")], "the sleep to go ahead",
                             SLEEP_SECONDS)[0]
        self.assertEqual(verdict, "sleeping released",
                         f"{world.name} still held the inhibitor 5 s after PrepareForSleep(true)"
                         f"\n{world.report()}")
        world.wait(lambda: server.count(r"in Logout "),
                   "a Logout before the inhibitor was released", LOGGED_SECONDS)
        self.assertEqual(server.count(r"in KeyRequest "), keys,
                         f"{world.name} logged in again before the wake-up\n{world.report()}")
        if world.name == "access-session":
            world.wait(lambda: "sleeping: logged out" in world.output.lines(),
                       "'sleeping: logged out'")
        else:
            trace = world.trace()
            world.wait(lambda: trace.count(r"access\.ui: sleeping: logged out$"),
                       "the window's 'sleeping: logged out'")
            world.wait(lambda: trace.count(r"access\.ui: face: not connected$"),
                       "the face turned to not connected")

        world.command("wake")
        world.wait(lambda: server.count(r"in KeyRequest ") > keys, "a login after the wake-up",
                   AT_ONCE_SECONDS)
        world.wait(lambda: server.count(r"in AccessRequest ") > grants,
                   "access granted after the wake-up")
        world.wait(lambda: logind.count(inhibit) > inhibitors, "the inhibitor taken again")
        if world.name == "access-session":
            world.wait(lambda: "resumed: logging in" in world.output.lines(),
                       "'resumed: logging in'")
            lines = world.output.lines()
            self.assertLess(lines.index("sleeping: logged out"),
                            lines.index("resumed: logging in"), world.report())
        else:
            world.wait(lambda: trace.count(r"access\.ui: face: connected$") == 2,
                       "the face turned to connected again")
        self.assertEqual(stop(world.program), 0, f"{world.name} did not end cleanly on SIGTERM"
                                                 f"\n{world.report()}")

    def test_without_login_manager_logs_in_all_the_same(self):
        for program in PROGRAMS:
            for bus in (False, True):
                with self.subTest(program=program, system_bus=bus), \
                        World(program, system_bus=bus, logind=False) as world:
                    self.logs_in(world)

    def logs_in(self, world):
        """Without a bus, or with a bus where nobody answers for the login manager, the
        program logs in and out as ever."""
        world.wait(lambda: world.server.count(r"in AccessRequest "), "access granted")
        self.assertEqual(stop(world.program), 0,
                         f"{world.name} did not end cleanly on SIGTERM\n{world.report()}")
        world.wait(lambda: world.server.count(r"in Logout "), "the Logout at the end")


if __name__ == "__main__":
    BIN_DIR = sys.argv.pop(1)
    unittest.main()
