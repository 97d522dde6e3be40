'''What every mocked portal interface shares: the paths of its Request objects and
sessions, and the Response that ends a request.'''

import dbus
from gi.repository import GLib

MAIN_OBJ = '/org/freedesktop/portal/desktop'
REQUEST_IFACE = 'org.freedesktop.portal.Request'


def escaped_sender(sender):
    return sender[1:].replace('.', '_')


def predicted_path(kind, sender, token):
    '''The path a caller predicts for its request or session: kind "request" or "session".'''
    return f'{MAIN_OBJ}/{kind}/{escaped_sender(sender)}/{token}'


def respond(mock, request, code, results, delay_ms=0):
    '''Emits the Response of `request` `delay_ms` after the method has returned (before it,
    when negative), unless the code is -1.'''
    if code < 0:
        return

    def emit():
        mock.EmitSignalDetailed(REQUEST_IFACE, 'Response', 'ua{sv}',
                                [dbus.UInt32(code), dbus.Dictionary(results, signature='sv')],
                                {'path': request})
        return False

    if delay_ms < 0:
        emit()
    else:
        GLib.timeout_add(delay_ms, emit)
