'''A python-dbusmock template of the desktop portal's RemoteDesktop interface, the side
that applications call.

portal_mock.py loads it beside GlobalShortcuts unless its parameter "remote_desktop" is
false, which leaves the interface out, as on a portal without it.

CreateSession, SelectDevices and Start answer through the Response signal of a Request
object at the path the caller can predict, after the method has returned, as the real
portal does. Start grants the configured devices and, when SelectDevices asked for
persistence, gives a new restore token each time: "token-1", "token-2", ...
NotifyKeyboardKeysym fails, as on the real portal, unless its session was started with
the keyboard granted and is still open.
The control interface org.vorla.testing.RemoteDesktopMock sets how the requests end and
reads back what the mock saw; see Configure for its settings.
'''

import json
import os
import sys

import dbus
import dbus.service
from dbusmock import mockobject

sys.path.insert(0, os.path.dirname(__file__))
from portal_requests import predicted_path, respond  # noqa: E402

MAIN_IFACE = 'org.freedesktop.portal.RemoteDesktop'

CONTROL_IFACE = 'org.vorla.testing.RemoteDesktopMock'
SESSION_IFACE = 'org.freedesktop.portal.Session'
NOT_ALLOWED = 'org.freedesktop.portal.Error.NotAllowed'
INVALID_ARGUMENT = 'org.freedesktop.portal.Error.InvalidArgument'

KEYBOARD = 1
# Keyboard, pointer and touchscreen, as GNOME offers them.
AVAILABLE_DEVICES = 7

DEFAULTS = {
    # The interface's version property: 2 knows persist_mode and restore_token.
    'version': 2,
    # The Response code of Start; -1: none ever.
    'start_response': 0,
    # The devices Start grants, a bitmask: 1 keyboard, 2 pointer.
    'devices': KEYBOARD,
}

# The options of SelectDevices that the recorded calls show, in this order.
SHOWN_OPTIONS = ('types', 'persist_mode', 'restore_token')


class Session:
    def __init__(self):
        self.selected = False
        self.persist = False
        self.devices = 0  # granted by Start
        self.closed = False


class RemoteDesktop:
    '''What the mock has been told and what it has seen.'''

    def __init__(self):
        self.config = dict(DEFAULTS)
        self.calls = []
        self.sessions = {}  # path: Session, in creation order
        self.closed = []  # closed through Session.Close
        self.tokens = 0


PORTAL = RemoteDesktop()


def load(mock, _parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'version': dbus.UInt32(DEFAULTS['version']),
        'AvailableDeviceTypes': dbus.UInt32(AVAILABLE_DEVICES),
    }, signature='sv'))


def request_path(sender, options):
    return predicted_path('request', sender, options['handle_token'])


def session_of(handle):
    session = PORTAL.sessions.get(str(handle))
    if session is None:
        raise dbus.exceptions.DBusException(f'no session {handle}', name=INVALID_ARGUMENT)
    return session


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    PORTAL.calls.append('CreateSession')
    request = request_path(sender, options)
    handle = predicted_path('session', sender, options['session_handle_token'])
    PORTAL.sessions[handle] = Session()

    def close(_obj):
        PORTAL.sessions[handle].closed = True
        PORTAL.closed.append(handle)

    self.AddObject(handle, SESSION_IFACE, {}, [])
    mockobject.objects[handle].AddMethod(SESSION_IFACE, 'Close', '', '', close)
    # The portal sends this handle as a string, though the interface says object path.
    respond(self, request, 0, {'session_handle': dbus.String(handle, variant_level=1)})
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}', out_signature='o', sender_keyword='sender')
def SelectDevices(self, session_handle, options, sender=None):
    session = session_of(session_handle)
    if session.selected or session.closed:
        raise dbus.exceptions.DBusException('devices already selected', name=INVALID_ARGUMENT)
    shown = [f'{key}={options[key]}' for key in SHOWN_OPTIONS if key in options]
    PORTAL.calls.append(' '.join(['SelectDevices'] + shown))
    session.selected = True
    session.persist = int(options.get('persist_mode', 0)) != 0
    request = request_path(sender, options)
    respond(self, request, 0, {})
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='osa{sv}', out_signature='o', sender_keyword='sender')
def Start(self, session_handle, parent_window, options, sender=None):
    session = session_of(session_handle)
    if not session.selected or session.devices or session.closed:
        raise dbus.exceptions.DBusException('the session cannot start', name=INVALID_ARGUMENT)
    PORTAL.calls.append(f'Start parent_window={parent_window}')
    request = request_path(sender, options)
    code = PORTAL.config['start_response']
    results = {}
    if code == 0:
        session.devices = PORTAL.config['devices']
        results['devices'] = dbus.UInt32(session.devices, variant_level=1)
        if session.persist:
            PORTAL.tokens += 1
            results['restore_token'] = dbus.String(f'token-{PORTAL.tokens}', variant_level=1)
    respond(self, request, code, results)
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}iu', out_signature='')
def NotifyKeyboardKeysym(self, session_handle, _options, keysym, state):
    session = session_of(session_handle)
    if session.closed or not session.devices & KEYBOARD:
        raise dbus.exceptions.DBusException('no keyboard in this session', name=NOT_ALLOWED)
    PORTAL.calls.append(f'NotifyKeyboardKeysym {keysym:#x} {state}')


@dbus.service.method(CONTROL_IFACE, in_signature='s', out_signature='')
def Configure(self, settings):
    '''Forgets what it has seen and takes DEFAULTS updated with the JSON `settings`.'''
    PORTAL.config = dict(DEFAULTS)
    PORTAL.config.update(json.loads(settings))
    PORTAL.calls.clear()
    PORTAL.sessions.clear()
    PORTAL.closed.clear()
    PORTAL.tokens = 0
    self.UpdateProperties(MAIN_IFACE, {'version': dbus.UInt32(PORTAL.config['version'])})


@dbus.service.method(CONTROL_IFACE, in_signature='o', out_signature='')
def EndSession(self, session_handle):
    '''Closes the session from the desktop's side, as when the user stops the sharing.'''
    session_of(session_handle).closed = True
    mockobject.objects[str(session_handle)].EmitSignal(
        SESSION_IFACE, 'Closed', 'a{sv}', [dbus.Dictionary({}, signature='sv')])


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def Calls(self):
    '''Every call the mock took, in order, as "Member details".'''
    return dbus.Array(PORTAL.calls, signature='s')


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def Sessions(self):
    return dbus.Array(list(PORTAL.sessions), signature='s')


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def ClosedSessions(self):
    '''The sessions closed through Session.Close, in order.'''
    return dbus.Array(PORTAL.closed, signature='s')
