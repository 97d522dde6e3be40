import {useEffect, useState} from 'preact/hooks';

import {formatAudioSeconds, formatDateTime} from '../format';
import type {HistoryEntry} from '../types';
import {filterHistory} from './history_filter';
import type {PageProps} from './page_props';

const COPIED_FOR_MS = 1500;

function CopyButton({text}: {text: string}) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied)
      return undefined;
    const timer = setTimeout(() => setCopied(false), COPIED_FOR_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = () =>
    navigator.clipboard.writeText(text).then(
        () => setCopied(true), (error: unknown) => console.error('copying failed:', error));
  return (
    <button type="button" class="button small" onClick={copy}>
      {copied ? 'Kopiert' : 'Kopier'}
    </button>
  );
}

function EntryCard({entry}: {entry: HistoryEntry}) {
  const [showRaw, setShowRaw] = useState(false);
  const edited = entry.raw !== entry.formatted;
  return (
    <article class="card entry">
      <p class="entry-text">{entry.formatted}</p>
      {edited && showRaw && (
        <blockquote class="entry-raw">
          <span class="entry-raw-label">Rå</span>
          {entry.raw}
        </blockquote>
      )}
      <div class="entry-meta">
        <span>
          {[
            formatDateTime(entry.date),
            formatAudioSeconds(entry.audio_seconds),
            `${entry.transcribe_ms} ms tale`,
            `${entry.format_ms} ms tekst`,
          ].join(' · ')}
        </span>
        <span class="entry-actions">
          {edited && (
            <button type="button" class="button ghost small" onClick={() => setShowRaw(!showRaw)}>
              {showRaw ? 'Skjul råtekst' : 'Vis råtekst'}
            </button>
          )}
          <CopyButton text={entry.formatted} />
        </span>
      </div>
    </article>
  );
}

function ClearControl({onClear}: {onClear: () => Promise<void>}) {
  const [confirming, setConfirming] = useState(false);
  if (!confirming) {
    return (
      <button type="button" class="button" onClick={() => setConfirming(true)}>
        Tøm
      </button>
    );
  }
  return (
    <>
      <button type="button" class="button danger" onClick={() => onClear().then(() => setConfirming(false), () => {})}>
        Tøm alt
      </button>
      <button type="button" class="button" onClick={() => setConfirming(false)}>
        Avbryt
      </button>
    </>
  );
}

// "Historikk": every dictation, newest first, with search, copy and clearing.
export function HistoryPage({bridge, history, reloadHistory}: PageProps) {
  const [search, setSearch] = useState('');
  if (history.length === 0)
    return <p class="empty-note">Ingen dikteringer enda.</p>;
  const shown = filterHistory(history, search);
  // A failed clear keeps the confirmation open.
  const clear = () =>
    bridge.invoke('clear_history').then(reloadHistory, (error: unknown) => {
      console.error('clear_history failed:', error);
      throw error;
    });
  return (
    <>
      <div class="toolbar">
        <input
          type="search"
          class="search"
          aria-label="Søk i dikteringer"
          placeholder="Søk i dikteringer"
          value={search}
          onInput={(event) => setSearch(event.currentTarget.value)}
        />
        <ClearControl onClear={clear} />
      </div>
      {shown.length === 0 ? (
        <p class="empty-note">Ingen treff.</p>
      ) : (
        shown.map((entry) => <EntryCard key={entry.id} entry={entry} />)
      )}
    </>
  );
}
