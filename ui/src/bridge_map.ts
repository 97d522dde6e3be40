// Every command the core answers and every event it sends, with their argument, reply and
// payload types: the page's half of the contract whose other half is the core's command
// table (bridge_contract.json lists the names both sides are tested against).
import type {
  HistoryEntry,
  Permissions,
  PlatformInfo,
  Settings,
  SpeedEstimates,
  Stats,
  Status,
  StatusReply,
  UpdateInfo,
} from './types';

export type NoArgs = Record<string, never>;

interface Command<Args, Reply> {
  args: Args;
  reply: Reply;
}

export interface Commands {
  get_platform: Command<NoArgs, PlatformInfo>;
  get_settings: Command<NoArgs, Settings>;
  save_settings: Command<{settings: Settings}, null>;
  get_status: Command<NoArgs, StatusReply>;
  set_paused: Command<{paused: boolean}, null>;
  get_history: Command<NoArgs, HistoryEntry[]>;
  clear_history: Command<NoArgs, null>;
  get_stats: Command<NoArgs, Stats>;
  get_permissions: Command<NoArgs, Permissions>;
  request_accessibility: Command<NoArgs, null>;
  open_microphone_settings: Command<NoArgs, null>;
  test_paste: Command<NoArgs, null>;
  retry_setup: Command<NoArgs, null>;
  update_state: Command<NoArgs, UpdateInfo>;
  check_update: Command<NoArgs, UpdateInfo>;
  // Never answered when it succeeds: the program restarts into the new version.
  install_update: Command<NoArgs, null>;
  // Null until the core has measured how fast this machine transcribes.
  get_speed_estimates: Command<NoArgs, SpeedEstimates | null>;
}

export type CommandName = keyof Commands;
export type ArgsOf<Name extends CommandName> = Commands[Name]['args'];
export type ReplyOf<Name extends CommandName> = Commands[Name]['reply'];

export interface Events {
  status: Status;
  level: number;
  // A dictation was added: the page asks for the history and the statistics again.
  history: null;
  stats: null;
  permissions: Permissions;
  update: UpdateInfo;
  'update-progress': number;
  // A page id, or anything else, which is ignored.
  navigate: unknown;
  // The desktop assigned the hotkey other keys: the page asks for the platform again.
  platform: null;
  // A measurement of this machine finished.
  speed_estimates: SpeedEstimates;
  // The core changed the settings itself (at the first start, to suit the machine): the
  // whole current record, as get_settings answers it.
  settings: Settings;
}

export type EventName = keyof Events;

// What kind of failure a refused command reports, beside its text. The page tells failures
// apart by these, never by their wording; `failed` is every failure without a kind of its own.
export type FailureKind =
  | 'failed'
  | 'not_ready'
  | 'busy'
  | 'update_running'
  | 'no_update'
  | 'updates_not_registered'
  | 'update_misconfigured'
  | 'update_unreachable'
  | 'vocabulary_too_long';

// The names of the two types above as values, so that a test can hold them against the
// core's: `satisfies` keeps these lists and the types equal.
export const COMMAND_NAMES = {
  get_platform: true,
  get_settings: true,
  save_settings: true,
  get_status: true,
  set_paused: true,
  get_history: true,
  clear_history: true,
  get_stats: true,
  get_permissions: true,
  request_accessibility: true,
  open_microphone_settings: true,
  test_paste: true,
  retry_setup: true,
  update_state: true,
  check_update: true,
  install_update: true,
  get_speed_estimates: true,
} as const satisfies Record<CommandName, true>;

export const FAILURE_KINDS = {
  failed: true,
  not_ready: true,
  busy: true,
  update_running: true,
  no_update: true,
  updates_not_registered: true,
  update_misconfigured: true,
  update_unreachable: true,
  vocabulary_too_long: true,
} as const satisfies Record<FailureKind, true>;

export function isFailureKind(value: unknown): value is FailureKind {
  return typeof value === 'string' && Object.hasOwn(FAILURE_KINDS, value);
}
