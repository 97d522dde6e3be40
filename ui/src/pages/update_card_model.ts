// The update card's own state: it looks for an update when the card opens and when the
// window regains the focus, and installs the one it found.
import type {Bridge} from '../bridge';
import {failureOf} from '../failure';
import {Store} from '../store';
import type {UpdateInfo} from '../types';

export type UpdatePhase = 'idle' | 'checking' | 'up_to_date' | 'failed' | 'installing';

export interface UpdateCardState {
  info: UpdateInfo;
  phase: UpdatePhase;
  progress: number;  // of the download, 0 to 1
  error: string | null;
}

const RECHECK_AFTER_MS = 60000;

export const GENERIC_FAILURE = 'Fant ikke oppdateringer. Sjekk at du er på nett og prøv igjen.';

// The text the card shows for a failed check or install: the core's own when it is one
// written for the user, else the generic one (and the failure goes to the console).
function updateFailureText(error: unknown): string {
  const failure = failureOf(error, GENERIC_FAILURE);
  if (failure.detail !== null)
    console.error('update check/install failed:', error);
  return failure.text;
}

export class UpdateCardModel extends Store<UpdateCardState> {
  #checkInFlight = false;
  #lastCheckFinished = 0;

  constructor(private readonly bridge: Bridge, version: string) {
    super({info: {current: version, available: null}, phase: 'idle', progress: 0, error: null});
  }

  // Opens the card: asks for the update information and, once it has it, checks at once;
  // follows the update events and the window's focus until the returned function closes it.
  open(focusTarget: EventTarget): () => void {
    this.bridge.invoke('update_state').then(
        (info) => {
          if (this.frozen)
            return;
          this.update({info});
          this.check();
        },
        () => {});
    const unlisteners = [
      this.bridge.listen('update', (info) => this.update({info})),
      this.bridge.listen('update-progress', (progress) => this.update({progress})),
    ];
    const onFocus = () => {
      if (Date.now() - this.#lastCheckFinished >= RECHECK_AFTER_MS)
        this.check();
    };
    focusTarget.addEventListener('focus', onFocus);
    return () => {
      this.freeze();
      for (const unlisten of unlisteners)
        unlisten();
      focusTarget.removeEventListener('focus', onFocus);
    };
  }

  // Not while an install runs: a check would replace its phase, and with it the progress
  // bar and the disabled button, in the middle of the download.
  check(): void {
    if (this.#checkInFlight || this.state.phase === 'installing')
      return;
    this.#checkInFlight = true;
    this.update({phase: 'checking', error: null});
    this.bridge.invoke('check_update')
        .then(
            (info) => this.update({info, phase: info.available ? 'idle' : 'up_to_date'}),
            (error: unknown) => this.update({phase: 'failed', error: updateFailureText(error)}))
        .finally(() => {
          this.#lastCheckFinished = Date.now();
          this.#checkInFlight = false;
        });
  }

  // On success the program restarts into the new version and the page goes with it.
  install(): void {
    this.update({phase: 'installing', progress: 0, error: null});
    this.bridge.invoke('install_update')
        .catch((error: unknown) => this.update({phase: 'failed', error: updateFailureText(error)}));
  }
}
