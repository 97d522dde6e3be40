// The records the core sends to the window, as JSON.

export type Status =
  | {kind: 'downloading'; progress: number | null; file: string}
  | {kind: 'loading'}
  | {kind: 'idle'}
  | {kind: 'paused'}
  | {kind: 'recording'}
  | {kind: 'transcribing'}
  | {kind: 'formatting'}
  | {kind: 'pasting'}
  | {kind: 'error'; message: string};

export type StatusKind = Status['kind'];

export interface StatusReply {
  status: Status;
  hotkey_error: string | null;
}

export interface Settings {
  hotkey: string;
  language: string;
  model: string;
  formatter: string;
  vocabulary: string;
  use_gpu: boolean;
  play_sounds: boolean;
  paste_enabled: boolean;
  restore_clipboard: boolean;
  onboarded: boolean;
}

export interface OptionEntry {
  id: string;
  label: string;
}

export interface PlatformInfo {
  os: string;
  // The speech library's graphics back end ("Vulkan"); empty when this build has none.
  gpu_backend: string;
  // The graphics card speech recognition runs on when allowed; null when none is usable.
  gpu_device: string | null;
  version: string;
  hotkeys: OptionEntry[];
  languages: OptionEntry[];
  models: OptionEntry[];
  formatters: OptionEntry[];
  hotkey_hint: string;
  // The keys the desktop assigned to dictation where the desktop decides them (Wayland's
  // global shortcuts); null where Vorla watches the chosen key itself.
  hotkey_trigger: string | null;
}

export interface HistoryEntry {
  id: string;
  date: string;
  raw: string;
  formatted: string;
  app_name: string | null;
  audio_seconds: number;
  transcribe_ms: number;
  format_ms: number;
}

export interface DayStats {
  words: number;
}

export interface Stats {
  dictations: number;
  words: number;
  audio_seconds: number;
  days: Record<string, DayStats>;
}

export interface Permissions {
  accessibility: boolean;
}

// How long the user waits, from the key's release to the text, for 10 s of speech with one
// speech model, as measured on this machine.
export interface ModelSpeed {
  // A model id of the platform's models.
  id: string;
  processor_ms: number;
  // On the graphics card; null when there is none.
  graphics_ms: number | null;
}

export interface SpeedEstimates {
  // The graphics card was measured slower than the processor.
  graphics_slower: boolean;
  models: ModelSpeed[];
}

// The running version, and the version of an update found and not yet installed.
export interface UpdateInfo {
  current: string;
  available: string | null;
}
