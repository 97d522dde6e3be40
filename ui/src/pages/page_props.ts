import type {Bridge} from '../bridge';
import type {HistoryEntry, PlatformInfo, Settings, SpeedEstimates, Stats, Status} from '../types';

// What the shell hands every page: its data, and the ways to change it.
export interface PageProps {
  bridge: Bridge;
  platform: PlatformInfo;
  settings: Settings;
  // Saves the given fields of the settings, shown at once. Fails when the core refused
  // them; the settings then hold what the core holds.
  save: (changes: Partial<Settings>) => Promise<void>;
  status: Status;
  accessibility: boolean | null;
  history: HistoryEntry[];
  stats: Stats;
  // Null until the core has measured this machine.
  speedEstimates: SpeedEstimates | null;
  reloadHistory: () => void;
}

// The keys that start a dictation: those the desktop assigned, else the label of the
// chosen hotkey in the platform's list, or its id when the list lacks it.
export function hotkeyLabel(platform: PlatformInfo, hotkey: string): string {
  return platform.hotkey_trigger ?? platform.hotkeys.find((entry) => entry.id === hotkey)?.label ?? hotkey;
}
