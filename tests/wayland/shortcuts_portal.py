#!/usr/bin/env python3
"""A stand-in desktop backend for org.freedesktop.impl.portal.GlobalShortcuts, as the portal's
documentation describes it, for the session's xdg-desktop-portal to hand the program's shortcut
requests to. It binds every shortcut as asked, the preferred trigger as the trigger; once told to
(Answer), it refuses as a user who cancels the desktop's dialog would, or takes the shortcuts
without keys as KDE Plasma 5.27 does, for the user to give them keys later (Assign). It writes
what it was asked to a log, one JSON line a call, and presses a bound shortcut on request:
    busctl --user call org.freedesktop.impl.portal.desktop.glimtratest \
        /org/freedesktop/portal/desktop org.glimtra.Test Press s capture
    busctl --user call ... org.glimtra.Test Answer s bind|refuse|unassigned
    busctl --user call ... org.glimtra.Test Assign
    shortcuts_portal.py LOG
"""
import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.glimtratest"
PATH = "/org/freedesktop/portal/desktop"
BACKEND = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"


def log(entry):
    with open(sys.argv[1], "a", encoding="utf-8") as out:
        out.write(json.dumps(entry) + "\n")


class Session(dbus.service.Object):
    def __init__(self, bus, path, on_close):
        super().__init__(bus, path)
        self.on_close = on_close

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        log({"call": "Close", "session": str(self._object_path)})
        self.on_close(str(self._object_path))
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = {}  # session path -> {shortcut id: trigger}
        self.answer = "bind"

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == BACKEND and name == "version":
            return dbus.UInt32(1, variant_level=1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"version": dbus.UInt32(1)} if interface == BACKEND else {}

    @dbus.service.method(BACKEND, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        log({"call": "CreateSession", "session": str(session_handle), "app_id": str(app_id)})
        self.sessions[str(session_handle)] = {}
        Session(self.bus, session_handle, lambda path: self.sessions.pop(path, None))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(BACKEND, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        asked = [{"id": str(id), **{str(k): str(v) for k, v in details.items()}} for id, details in shortcuts]
        log({"call": "BindShortcuts", "session": str(session_handle), "shortcuts": asked, "answer": self.answer})
        if self.answer == "refuse":
            return dbus.UInt32(1), dbus.Dictionary({}, signature="sv")
        bound = self.sessions.setdefault(str(session_handle), {})
        for shortcut in asked:
            bound[shortcut["id"]] = {"description": shortcut.get("description", ""),
                                     "preferred": shortcut.get("preferred_trigger", ""),
                                     "trigger": "" if self.answer == "unassigned" else shortcut.get("preferred_trigger", "")}
        keyed = {id: details for id, details in bound.items() if details["trigger"]}
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self.described(keyed)}, signature="sv")

    @staticmethod
    def described(shortcuts):
        return dbus.Array([dbus.Struct((id, dbus.Dictionary(
            {"description": details["description"], "trigger_description": details["trigger"]}, signature="sv")))
            for id, details in shortcuts.items()], signature="(sa{sv})")

    @dbus.service.method(BACKEND, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        bound = self.sessions.get(str(session_handle), {})
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self.described(bound)}, signature="sv")

    @dbus.service.signal(BACKEND, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(BACKEND, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(BACKEND, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    @dbus.service.method("org.glimtra.Test", in_signature="s", out_signature="")
    def Answer(self, answer):
        self.answer = str(answer)

    # The user gives every shortcut its preferred key in the desktop's settings.
    @dbus.service.method("org.glimtra.Test", in_signature="", out_signature="")
    def Assign(self):
        for session, bound in self.sessions.items():
            for details in bound.values():
                details["trigger"] = details["preferred"]
            self.ShortcutsChanged(dbus.ObjectPath(session), self.described(bound))
        log({"call": "Assign"})

    # The test's own door: a press and release of a bound shortcut, in every session that has it.
    @dbus.service.method("org.glimtra.Test", in_signature="s", out_signature="u")
    def Press(self, shortcut_id):
        pressed = 0
        for session, bound in self.sessions.items():
            if bound.get(shortcut_id, {}).get("trigger"):
                now = dbus.UInt64(int(time.monotonic() * 1000))
                self.Activated(dbus.ObjectPath(session), shortcut_id, now, dbus.Dictionary({}, signature="sv"))
                self.Deactivated(dbus.ObjectPath(session), shortcut_id, now, dbus.Dictionary({}, signature="sv"))
                pressed += 1
        log({"call": "Press", "id": shortcut_id, "sessions": pressed})
        return dbus.UInt32(pressed)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    log({"call": "ready"})
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
