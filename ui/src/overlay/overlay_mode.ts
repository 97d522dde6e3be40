import type {StatusKind} from '../types';

export type OverlayMode = 'recording' | 'working' | 'done' | 'error' | 'hidden';

export function overlayMode(kind: StatusKind): OverlayMode {
  switch (kind) {
    case 'recording':
      return 'recording';
    case 'transcribing':
    case 'formatting':
      return 'working';
    case 'pasting':
      return 'done';
    case 'error':
      return 'error';
    default:
      return 'hidden';
  }
}
