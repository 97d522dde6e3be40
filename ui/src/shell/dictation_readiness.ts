import {statusText} from '../status';
import type {Status, StatusKind} from '../types';

// The statuses in which the hotkey starts a dictation, or one is under way.
const READY: ReadonlySet<StatusKind> = new Set(['idle', 'recording', 'transcribing', 'formatting', 'pasting']);

// Why holding the hotkey would not dictate now, or null when it would: the hotkey error
// first, else the status while it is not one of dictation.
export function notReadyReason(status: Status, hotkeyError: string | null): string | null {
  if (hotkeyError)
    return hotkeyError;
  return READY.has(status.kind) ? null : statusText(status);
}
