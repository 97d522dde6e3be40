'''A python-dbusmock template of the desktop portal's GlobalShortcuts interface.

Load it with `python3 -m dbusmock -t portal_mock.py -p '{...}'` on a private session
bus. The parameter "global_shortcuts": false leaves the interface out (no version
property), as on a portal without it. The RemoteDesktop interface of
remote_desktop_mock.py comes too, unless "remote_desktop" is false.

CreateSession and BindShortcuts answer through the Response signal of a Request object at
the path the caller can predict, after the method has returned, as the real portal does
(unless configured otherwise).
The control interface org.vorla.testing.PortalMock sets how the next requests end and
emits the shortcut signals; see Configure for its settings.
'''

import json
import os
import sys

import dbus
import dbus.service
from dbusmock import mockobject

sys.path.insert(0, os.path.dirname(__file__))
import portal_requests  # noqa: E402
from portal_requests import MAIN_OBJ, predicted_path  # noqa: E402

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

CONTROL_IFACE = 'org.vorla.testing.PortalMock'
SESSION_IFACE = 'org.freedesktop.portal.Session'

DEFAULTS = {
    # The Response code of the next CreateSession and BindShortcuts calls; -1: none ever.
    'create_response': 0,
    'bind_response': 0,
    # A second BindShortcuts in a session ends with response 2, as on GNOME.
    'bind_once': False,
    # The type of session_handle in CreateSession's results: 'o', or 's' as in 1.16.
    'session_handle_type': 'o',
    # trigger_description in the bound shortcuts: 'assigned' (derived from the preferred
    # trigger), 'empty', or 'missing'.
    'describe': 'assigned',
    # False: request paths of the portal's own choosing, as before xdg-desktop-portal 0.9.
    'predictable_handles': True,
    # How long after the method's return the Response comes; -1: before the return.
    'response_delay_ms': 0,
}


class Portal:
    '''What the mock has been told and what it has seen.'''

    def __init__(self):
        self.config = dict(DEFAULTS)
        self.sessions = []
        self.closed = []
        self.bound = []  # (session, preferred trigger)
        self.requests = 0


PORTAL = Portal()


def load(mock, parameters):
    if parameters.get('global_shortcuts', True):
        mock.AddProperties(MAIN_IFACE, dbus.Dictionary({'version': dbus.UInt32(1)}, signature='sv'))
    if parameters.get('remote_desktop', True):
        mock.AddTemplate(os.path.join(os.path.dirname(__file__), 'remote_desktop_mock.py'),
                         parameters)


def assigned_description(trigger):
    return 'Assigned ' + trigger


def request_path(sender, options):
    PORTAL.requests += 1
    if PORTAL.config['predictable_handles']:
        return predicted_path('request', sender, options['handle_token'])
    return f'{MAIN_OBJ}/request/chosen/r{PORTAL.requests}'


def respond(mock, request, code, results):
    portal_requests.respond(mock, request, code, results, PORTAL.config['response_delay_ms'])


def shortcut_list(description):
    details = {'description': dbus.String('Diktering', variant_level=1)}
    if PORTAL.config['describe'] == 'assigned':
        details['trigger_description'] = dbus.String(description, variant_level=1)
    elif PORTAL.config['describe'] == 'empty':
        details['trigger_description'] = dbus.String('', variant_level=1)
    return dbus.Array([dbus.Struct(('dictate', dbus.Dictionary(details, signature='sv')),
                                   signature='sa{sv}')],
                      signature='(sa{sv})')


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    request = request_path(sender, options)
    session = predicted_path('session', sender, options['session_handle_token'])
    code = PORTAL.config['create_response']
    results = {}
    if code == 0:
        PORTAL.sessions.append(session)
        self.AddObject(session, SESSION_IFACE, {}, [])
        mockobject.objects[session].AddMethod(SESSION_IFACE, 'Close', '', '',
                                              lambda obj: PORTAL.closed.append(obj.path))
        if PORTAL.config['session_handle_type'] == 's':
            results['session_handle'] = dbus.String(session, variant_level=1)
        else:
            results['session_handle'] = dbus.ObjectPath(session, variant_level=1)
    respond(self, request, code, results)
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o',
                     sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
    request = request_path(sender, options)
    code = PORTAL.config['bind_response']
    if PORTAL.config['bind_once'] and any(bound == str(session) for bound, _ in PORTAL.bound):
        code = 2
    trigger = ''
    for shortcut_id, details in shortcuts:
        if shortcut_id == 'dictate':
            trigger = str(details.get('preferred_trigger', ''))
    PORTAL.bound.append((str(session), trigger))
    results = {}
    if code == 0:
        results['shortcuts'] = dbus.Array(shortcut_list(assigned_description(trigger)),
                                          signature='(sa{sv})', variant_level=1)
    respond(self, request, code, results)
    return dbus.ObjectPath(request)


def emit_shortcut_signal(mock, name, session, shortcut_id):
    mock.EmitSignal(MAIN_IFACE, name, 'osta{sv}',
                    [dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0),
                     dbus.Dictionary({}, signature='sv')])


@dbus.service.method(CONTROL_IFACE, in_signature='s', out_signature='')
def Configure(self, settings):
    '''Forgets what it has seen and takes DEFAULTS updated with the JSON `settings`.'''
    PORTAL.config = dict(DEFAULTS)
    PORTAL.config.update(json.loads(settings))
    PORTAL.sessions.clear()
    PORTAL.closed.clear()
    PORTAL.bound.clear()


@dbus.service.method(CONTROL_IFACE, in_signature='ss', out_signature='')
def Activate(self, session, shortcut_id):
    emit_shortcut_signal(self, 'Activated', session, shortcut_id)


@dbus.service.method(CONTROL_IFACE, in_signature='ss', out_signature='')
def Deactivate(self, session, shortcut_id):
    emit_shortcut_signal(self, 'Deactivated', session, shortcut_id)


@dbus.service.method(CONTROL_IFACE, in_signature='ss', out_signature='')
def ChangeShortcuts(self, session, description):
    self.EmitSignal(MAIN_IFACE, 'ShortcutsChanged', 'oa(sa{sv})',
                    [dbus.ObjectPath(session), shortcut_list(description)])


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def Sessions(self):
    return dbus.Array(PORTAL.sessions, signature='s')


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def ClosedSessions(self):
    return dbus.Array(PORTAL.closed, signature='s')


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def BoundTriggers(self):
    '''The preferred trigger of every BindShortcuts call, in order.'''
    return dbus.Array([trigger for _, trigger in PORTAL.bound], signature='s')


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def BoundSessions(self):
    '''The session of every BindShortcuts call, in order.'''
    return dbus.Array([session for session, _ in PORTAL.bound], signature='s')
