import {statusText} from '../status';
import type {Status} from '../types';

interface HeaderProps {
  title: string;
  status: Status;
  hotkeyError: string | null;
  onRetry: () => void;
}

// The page title and, at the right, the live status: a dot, then the hotkey error if there
// is one or else the status text, and a retry button while the status is an error.
export function Header({title, status, hotkeyError, onRetry}: HeaderProps) {
  const text = hotkeyError || statusText(status);
  return (
    <header class="header">
      <h1 class="header-title">{title}</h1>
      <div class="status-pill">
        <span class="status-dot" data-kind={status.kind} aria-hidden="true" />
        <span class="status-text" role="status" title={text}>
          {text}
        </span>
        {status.kind === 'error' && (
          <button type="button" class="button small" onClick={onRetry}>
            Prøv igjen
          </button>
        )}
      </div>
    </header>
  );
}
