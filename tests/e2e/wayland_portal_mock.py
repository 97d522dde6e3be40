'''python-dbusmock template: the desktop's own half of two portals, GlobalShortcuts and
RemoteDesktop, which xdg-desktop-portal forwards the applications' calls to.

Every session that the portal creates is kept with what was bound to it. Methods on the
org.freedesktop.DBus.Mock interface let a test look at them (State) and press or release a
bound shortcut (EmitActivated, EmitDeactivated).
A shortcut is bound to its preferred trigger, or to Ctrl+Alt+Space when it names none.
'''

import json
import time

import dbus
import dbus.service

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.impl.portal.desktop.vorlatest'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.impl.portal.GlobalShortcuts'
SYSTEM_BUS = False

REMOTE_DESKTOP_IFACE = 'org.freedesktop.impl.portal.RemoteDesktop'
SESSION_IFACE = 'org.freedesktop.impl.portal.Session'
KEYBOARD, POINTER = 1, 2
SHORTCUT_SIGNATURE = '(sa{sv})'
DEFAULT_TRIGGER = 'Ctrl+Alt+Space'


def _plain(value):
    '''A D-Bus value as plain JSON-ready Python.'''
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, float, str)):
        return value
    if isinstance(value, (list, tuple, dbus.Array, dbus.Struct)):
        return [_plain(item) for item in value]
    if isinstance(value, (dict, dbus.Dictionary)):
        return {str(key): _plain(item) for key, item in value.items()}
    return str(value)


def _add_session(mock, portal, session_handle, app_id, options):
    '''Keeps a new session and puts the session object the portal closes it through at
    `session_handle`.'''
    session = {
        'portal': portal,
        'handle': str(session_handle),
        'app_id': str(app_id),
        'options': _plain(options),
        'shortcuts': [],
        'bind_count': 0,
        'closed': False,
    }
    mock.vorla_sessions.append(session)

    def close(_child):
        session['closed'] = True

    mock.AddObject(session['handle'], SESSION_IFACE, {'version': dbus.UInt32(1)},
                   [('Close', '', '', close)])
    return session


def _session(mock, session_handle):
    for session in reversed(mock.vorla_sessions):
        if session['handle'] == str(session_handle):
            return session
    raise dbus.exceptions.DBusException(f'no session {session_handle}',
                                        name='org.freedesktop.portal.Error.NotFound')


def _bound_list(session):
    return dbus.Array([
        dbus.Struct((shortcut['id'], dbus.Dictionary({
            'description': shortcut['description'],
            'trigger_description': shortcut['trigger_description'],
        }, signature='sv'))) for shortcut in session['shortcuts']
    ], signature=SHORTCUT_SIGNATURE)


def _answer(**results):
    '''A request's answer: success, with `results`.'''
    return (dbus.UInt32(0), dbus.Dictionary(results, signature='sv'))


def load(mock, _parameters):
    mock.vorla_sessions = []

    def create_shortcuts_session(self, _handle, session_handle, app_id, options):
        _add_session(self, 'GlobalShortcuts', session_handle, app_id, options)
        return _answer(shortcuts=dbus.Array([], signature=SHORTCUT_SIGNATURE))

    def bind_shortcuts(self, _handle, session_handle, shortcuts, _parent_window, _options):
        session = _session(self, session_handle)
        session['bind_count'] += 1
        session['shortcuts'] = []
        for shortcut_id, properties in shortcuts:
            preferred = str(properties.get('preferred_trigger', ''))
            session['shortcuts'].append({
                'id': str(shortcut_id),
                'description': str(properties.get('description', '')),
                'preferred_trigger': preferred,
                'trigger_description': preferred or DEFAULT_TRIGGER,
            })
        return _answer(shortcuts=_bound_list(session))

    def list_shortcuts(self, _handle, session_handle):
        return _answer(shortcuts=_bound_list(_session(self, session_handle)))

    mock.AddMethods(MAIN_IFACE, [
        ('CreateSession', 'oosa{sv}', 'ua{sv}', create_shortcuts_session),
        ('BindShortcuts', 'ooa(sa{sv})sa{sv}', 'ua{sv}', bind_shortcuts),
        ('ListShortcuts', 'oo', 'ua{sv}', list_shortcuts),
    ])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({'version': dbus.UInt32(1)}, signature='sv'))

    def create_remote_session(self, _handle, session_handle, app_id, options):
        _add_session(self, 'RemoteDesktop', session_handle, app_id, options)
        return _answer()

    def select_devices(self, _handle, session_handle, _app_id, options):
        session = _session(self, session_handle)
        session['devices'] = int(options.get('types', KEYBOARD | POINTER))
        return _answer()

    def start(self, _handle, session_handle, _app_id, _parent_window, _options):
        session = _session(self, session_handle)
        session['started'] = True
        return _answer(devices=dbus.UInt32(session.get('devices', KEYBOARD | POINTER)))

    # The input the portal forwards is kept in the mock's call log (GetCalls).
    mock.AddMethods(REMOTE_DESKTOP_IFACE, [
        ('CreateSession', 'oosa{sv}', 'ua{sv}', create_remote_session),
        ('SelectDevices', 'oosa{sv}', 'ua{sv}', select_devices),
        ('Start', 'oossa{sv}', 'ua{sv}', start),
        ('NotifyPointerMotion', 'oa{sv}dd', '', ''),
        ('NotifyPointerMotionAbsolute', 'oa{sv}udd', '', ''),
        ('NotifyPointerButton', 'oa{sv}iu', '', ''),
        ('NotifyPointerAxis', 'oa{sv}dd', '', ''),
        ('NotifyPointerAxisDiscrete', 'oa{sv}ui', '', ''),
        ('NotifyKeyboardKeycode', 'oa{sv}iu', '', ''),
        ('NotifyKeyboardKeysym', 'oa{sv}iu', '', ''),
        ('NotifyTouchDown', 'oa{sv}uudd', '', ''),
        ('NotifyTouchMotion', 'oa{sv}uudd', '', ''),
        ('NotifyTouchUp', 'oa{sv}u', '', ''),
    ])
    mock.AddProperties(REMOTE_DESKTOP_IFACE, dbus.Dictionary({
        'AvailableDeviceTypes': dbus.UInt32(KEYBOARD | POINTER),
        'version': dbus.UInt32(1),
    }, signature='sv'))


def _emit(mock, signal, session_handle, shortcut_id):
    timestamp = dbus.UInt64(int(time.monotonic() * 1000))
    mock.EmitSignal(MAIN_IFACE, signal, 'osta{sv}',
                    [dbus.ObjectPath(session_handle), shortcut_id, timestamp,
                     dbus.Dictionary({}, signature='sv')])
    return session_handle


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='s')
def State(self):
    '''Every session so far, as JSON.'''
    return json.dumps({'sessions': self.vorla_sessions})


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='o')
def EmitActivated(self, session_handle, shortcut_id):
    '''Presses `shortcut_id` in the session `session_handle`, known to the portal or not.'''
    return _emit(self, 'Activated', session_handle, shortcut_id)


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='o')
def EmitDeactivated(self, session_handle, shortcut_id):
    '''Releases `shortcut_id` in the session `session_handle`, known to the portal or not.'''
    return _emit(self, 'Deactivated', session_handle, shortcut_id)
