import {FailureLine, useFailureNotices} from '../pages/failure_notice';
import {statusText} from '../status';
import type {Status} from '../types';

const RETRY_FAILED = 'Kunne ikke prøve igjen.';

export interface StatusPillProps {
  status: Status;
  hotkeyError: string | null;
  // Runs the setup again; fails when the core refused.
  onRetry: () => Promise<unknown>;
}

// The live status: a dot, then the hotkey error if there is one or else the status text,
// and a retry button while the status is an error.
export function StatusPill({status, hotkeyError, onRetry}: StatusPillProps) {
  const {failure, watch} = useFailureNotices();
  const text = hotkeyError || statusText(status);
  return (
    <div class="status-pill">
      <span class="status-dot" data-kind={status.kind} aria-hidden="true" />
      <span class="status-text" role="status" title={text}>
        {text}
      </span>
      {status.kind === 'error' && (
        <button type="button" class="button small" onClick={() => void watch(onRetry(), RETRY_FAILED)}>
          Prøv igjen
        </button>
      )}
      <FailureLine failure={failure} />
    </div>
  );
}
