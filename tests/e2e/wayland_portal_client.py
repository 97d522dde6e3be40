'''A small client of the desktop portal, for trying out a portal set-up without the app.
It writes one JSON line to stdout for each step and runs until its standard input closes.

  wayland_portal_client.py shortcuts [--sessions N] ID[=PREFERRED_TRIGGER]...
    Creates N (1) GlobalShortcuts sessions, binds the shortcuts in each, and then reports
    every Activated, Deactivated and ShortcutsChanged signal it receives, whichever
    session it names.
  wayland_portal_client.py remote-desktop KEYSYM...
    Creates a RemoteDesktop session for the keyboard, starts it, and presses and releases
    each key (a number, an X keysym).
'''

import json
import os
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

PORTAL = 'org.freedesktop.portal.Desktop'
PORTAL_PATH = '/org/freedesktop/portal/desktop'
SHORTCUTS = 'org.freedesktop.portal.GlobalShortcuts'
REMOTE_DESKTOP = 'org.freedesktop.portal.RemoteDesktop'
REQUEST = 'org.freedesktop.portal.Request'
KEYBOARD = 1
ANSWER_SECONDS = 20


def say(**event):
    print(json.dumps(event), flush=True)


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, float, str)):
        return value
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    if isinstance(value, dict):
        return {str(key): plain(item) for key, item in value.items()}
    return str(value)


class Client:
    def __init__(self, bus, loop):
        self.bus = bus
        self.loop = loop
        self.portal = bus.get_object(PORTAL, PORTAL_PATH)
        self.sender = bus.get_unique_name()[1:].replace('.', '_')
        self.tokens = 0

    def token(self, kind):
        self.tokens += 1
        return f'client_{kind}_{os.getpid()}_{self.tokens}'

    def request(self, interface, method, *args, options=None):
        '''Calls a portal method that answers through a Request object, waits for the
        answer and reports it; returns the results, or raises unless the answer is 0.'''
        token = self.token('request')
        path = f'{PORTAL_PATH}/request/{self.sender}/{token}'
        answer = {}

        def on_response(response, results):
            answer['value'] = (int(response), results)
            self.loop.quit()

        # Subscribed before the call, so that an early answer is not missed.
        match = self.bus.add_signal_receiver(on_response, 'Response', REQUEST, PORTAL, path)
        options = dbus.Dictionary(dict(options or {}, handle_token=token), signature='sv')
        returned = getattr(self.portal, method)(*args, options, dbus_interface=interface)
        if str(returned) != path:
            raise RuntimeError(f'{method} answered at {returned}, not at {path}')
        timer = GLib.timeout_add_seconds(ANSWER_SECONDS, self.loop.quit)
        self.loop.run()
        GLib.source_remove(timer)
        match.remove()
        if 'value' not in answer:
            raise RuntimeError(f'no answer to {method} within {ANSWER_SECONDS} s')
        response, results = answer['value']
        say(step=method, response=response, results=plain(results))
        if response != 0:
            raise RuntimeError(f'{method} answered {response}')
        return results

    def create_session(self, interface):
        results = self.request(interface, 'CreateSession',
                               options={'session_handle_token': self.token('session')})
        return dbus.ObjectPath(results['session_handle'])


def shortcuts(client, bus, arguments):
    count = 1
    if arguments[:1] == ['--sessions']:
        count = int(arguments[1])
        arguments = arguments[2:]

    def on_signal(*args, member=None):
        event = {'signal': member, 'session': str(args[0])}
        if member == 'ShortcutsChanged':
            event['shortcuts'] = plain(args[1])
        else:
            event.update(shortcut=str(args[1]), timestamp=int(args[2]))
        say(**event)

    for member in ('Activated', 'Deactivated', 'ShortcutsChanged'):
        bus.add_signal_receiver(on_signal, member, SHORTCUTS, PORTAL, PORTAL_PATH,
                                member_keyword='member')

    bound = dbus.Array(signature='(sa{sv})')
    for item in arguments:
        shortcut_id, _, trigger = item.partition('=')
        properties = {'description': f'shortcut {shortcut_id}'}
        if trigger:
            properties['preferred_trigger'] = trigger
        bound.append(dbus.Struct((shortcut_id, dbus.Dictionary(properties, signature='sv'))))
    sessions = []
    for _ in range(count):
        session = client.create_session(SHORTCUTS)
        client.request(SHORTCUTS, 'BindShortcuts', session, bound, '')
        sessions.append(str(session))
    say(step='ready', sender=bus.get_unique_name(), sessions=sessions)


def remote_desktop(client, bus, arguments):
    session = client.create_session(REMOTE_DESKTOP)
    client.request(REMOTE_DESKTOP, 'SelectDevices', session,
                   options={'types': dbus.UInt32(KEYBOARD)})
    client.request(REMOTE_DESKTOP, 'Start', session, '')
    for keysym in arguments:
        for state in (1, 0):
            client.portal.NotifyKeyboardKeysym(session, dbus.Dictionary({}, signature='sv'),
                                               dbus.Int32(int(keysym, 0)), dbus.UInt32(state),
                                               dbus_interface=REMOTE_DESKTOP)
    say(step='ready', sender=bus.get_unique_name(), sessions=[str(session)])


def main():
    mode, arguments = sys.argv[1], sys.argv[2:]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    client = Client(bus, loop)
    {'shortcuts': shortcuts, 'remote-desktop': remote_desktop}[mode](client, bus, arguments)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP,
                      lambda fd, _condition: loop.quit() if not os.read(fd, 4096) else True)
    loop.run()


if __name__ == '__main__':
    main()
