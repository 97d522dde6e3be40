'''python-dbusmock template: a StatusNotifierWatcher with a host, the desktop's side of
the D-Bus system tray that Qt docks its tray icons into on Wayland.

Items that register are kept in RegisteredStatusNotifierItems; the mock's Registrations
method gives them, in order, as JSON.
'''

import json

import dbus
import dbus.service

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.vorla_registrations = []

    def register_item(self, service):
        self.vorla_registrations.append(str(service))
        self.UpdateProperties(MAIN_IFACE, {
            'RegisteredStatusNotifierItems': dbus.Array(self.vorla_registrations, signature='s'),
        })
        self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [service])

    def register_host(self, _service):
        self.EmitSignal(MAIN_IFACE, 'StatusNotifierHostRegistered', '', [])

    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', register_item),
        ('RegisterStatusNotifierHost', 's', '', register_host),
    ])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'IsStatusNotifierHostRegistered': dbus.Boolean(parameters.get('host', True)),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
        'ProtocolVersion': dbus.Int32(0),
    }, signature='sv'))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='s')
def Registrations(self):
    '''The services that registered an item, in order, as JSON.'''
    return json.dumps(self.vorla_registrations)
