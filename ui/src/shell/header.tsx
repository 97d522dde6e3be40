import {StatusPill, type StatusPillProps} from './status_pill';

// The page title and, at the right, the live status.
export function Header({title, ...status}: StatusPillProps & {title: string}) {
  return (
    <header class="header">
      <h1 class="header-title">{title}</h1>
      <StatusPill {...status} />
    </header>
  );
}
