import type {Status, StatusKind} from './types';

// What a download is fetching, named from its file.
function downloadSubject(file: string): string {
  if (file.endsWith('.gguf'))
    return 'språkmodell';
  if (file.includes('llama'))
    return 'llama.cpp';
  return 'talemodell';
}

// Whole percent, rounded; a progress the core could not express (null) counts as 0.
function roundedPercent(progress: number | null): number {
  return progress === null || !Number.isFinite(progress) ? 0 : Math.round(progress * 100);
}

const TEXTS: Record<Exclude<StatusKind, 'downloading' | 'error'>, string> = {
  loading: 'Laster talemodell',
  idle: 'Klar',
  paused: 'Pause',
  recording: 'Lytter',
  transcribing: 'Transkriberer',
  formatting: 'Formaterer',
  pasting: 'Limer inn',
};

// The one line of text for a status, shown in the header, on the overview and as the
// overlay's accessible name.
export function statusText(status: Status): string {
  switch (status.kind) {
    case 'downloading':
      return `Laster ned ${downloadSubject(status.file)}, ${roundedPercent(status.progress)} %`;
    case 'error':
      return status.message;
    default:
      return TEXTS[status.kind];
  }
}
