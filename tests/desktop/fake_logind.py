#!/usr/bin/python3
"""The login manager's sleep side, for tests on a private system bus: it hands out inhibitors
and announces sleep and wake-up, as the machine's login manager does.

    fake_logind.py [--address ADDRESS]    the bus: ADDRESS, else $DBUS_SYSTEM_BUS_ADDRESS

Commands on standard input, one a line:
    sleep   PrepareForSleep(true), then waits until no delay inhibitor of sleep is held, or
            for at most 5 seconds, as the real one waits at most InhibitDelayMaxSec
    wake    PrepareForSleep(false)
    forge   PrepareForSleep(true), then (false), as another local user may send them: from a
            connection of its own, to the last client that took an inhibitor alone, then to
            everyone
One line on standard output for each event:
    ready                      the name is taken
    inhibit WHAT WHO MODE      an inhibitor handed out
    released                   a client closed its inhibitor
    sleeping released|timeout  the sleep goes ahead: nothing held it, or the wait ran out
    woken                      PrepareForSleep(false) sent
    forged                     the forged signals sent
Ends at the end of standard input."""
import argparse
import os
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.login1"
PATH = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"
DELAY_MAX_MS = 5000


def report(line):
    print(line, flush=True)


class Manager(dbus.service.Object):
    def __init__(self, bus, address):
        super().__init__(bus, PATH)
        self.bus_name = dbus.service.BusName(NAME, bus, do_not_queue=True)
        self.forger = dbus.bus.BusConnection(address)
        self.last_client = None
        # Our end of each inhibitor's pipe -> (what, mode); the client holds the other end.
        self.inhibitors = {}
        self.sleep_timer = None

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h",
                         sender_keyword="sender")
    def Inhibit(self, what, who, why, mode, sender=None):
        self.last_client = str(sender)
        ours, theirs = os.pipe()
        self.inhibitors[ours] = (str(what).split(":"), str(mode))
        # The client closing its end (or ending) hangs up our end.
        GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, ours,
                              GLib.IOCondition.HUP | GLib.IOCondition.ERR, self._released)
        report(f"inhibit {what} {who} {mode}")
        handed = dbus.types.UnixFd(theirs)  # a duplicate: ours goes now
        os.close(theirs)
        return handed

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass

    def _released(self, fd, condition):
        del self.inhibitors[fd]
        os.close(fd)
        report("released")
        if self.sleep_timer is not None and not self._delayed():
            self._sleep_goes_ahead("released")
        return GLib.SOURCE_REMOVE

    def _delayed(self):
        return any("sleep" in what and mode == "delay" for what, mode in self.inhibitors.values())

    def sleep(self):
        if self.sleep_timer is not None:
            return  # already on its way
        self.PrepareForSleep(True)
        if not self._delayed():
            report("sleeping released")
            return
        self.sleep_timer = GLib.timeout_add(DELAY_MAX_MS, self._sleep_goes_ahead, "timeout")

    def _sleep_goes_ahead(self, why):
        if why != "timeout":
            GLib.source_remove(self.sleep_timer)
        self.sleep_timer = None
        report(f"sleeping {why}")
        return GLib.SOURCE_REMOVE

    def forge(self):
        for destination in (self.last_client, None):
            for start in (True, False):
                signal = dbus.lowlevel.SignalMessage(PATH, MANAGER, "PrepareForSleep")
                signal.append(start, signature="b")
                if destination is not None:
                    signal.set_destination(destination)
                self.forger.send_message(signal)
        self.forger.flush()
        report("forged")

    def wake(self):
        if self.sleep_timer is not None:  # woken before it slept: no sleep to report
            GLib.source_remove(self.sleep_timer)
            self.sleep_timer = None
        self.PrepareForSleep(False)
        report("woken")


def main():
    parser = argparse.ArgumentParser(description="a login manager for tests")
    parser.add_argument("--address", default=os.environ.get("DBUS_SYSTEM_BUS_ADDRESS"))
    address = parser.parse_args().address
    if not address:
        parser.error("no bus: give --address or set DBUS_SYSTEM_BUS_ADDRESS")

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    manager = Manager(bus, address)
    loop = GLib.MainLoop()
    pending = b""

    def command(fd, condition):
        nonlocal pending
        chunk = os.read(fd, 4096)
        if not chunk:
            loop.quit()
            return GLib.SOURCE_REMOVE
        *lines, pending = (pending + chunk).split(b"\n")
        for line in lines:
            word = line.decode().strip()
            if word in ("sleep", "wake", "forge"):
                getattr(manager, word)()
            elif word:
                print(f"fake_logind: unknown command {word!r}", file=sys.stderr, flush=True)
        return GLib.SOURCE_CONTINUE

    GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, sys.stdin.fileno(),
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, command)
    report("ready")
    loop.run()


if __name__ == "__main__":
    main()
